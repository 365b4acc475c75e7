#!/usr/bin/env bash
# Takes the screenshot of the settings window's "Баланс из модема" under a virtual X server,
# with a ModemManager stand-in (python3-dbusmock and the tests' template) on a private system
# bus, after "Проверить баланс".
#   docs/screenshots/take-modem.sh [BUILD_DIR]   (default build/release; needs Xvfb, xdotool,
#                                                 dbus-daemon, python3-dbusmock and ImageMagick)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tests=$(cd "$here/../../tests/ussd" && pwd)
build=$(cd "${1:-build/release}" && pwd)
app=$build/src/ledgerix
reg=$build/tools/ledgerix-reg/ledgerix-reg
for tool in Xvfb xdotool import dbus-daemon; do
    command -v $tool >/dev/null || { echo "take-modem.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
    for pid in "${app_pid:-}" "${mm_pid:-}" "${bus_pid:-}" "${x_pid:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

exec {numbers}<> <(:)
Xvfb -displayfd "$numbers" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
read -r -t 30 number <&"$numbers"
display=:$number

export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus
dbus-daemon --config-file="$tests/bus.conf" --address="$DBUS_SYSTEM_BUS_ADDRESS" --nofork \
    --nopidfile >/dev/null 2>&1 &
bus_pid=$!
/usr/bin/python3 -m dbusmock --template "$tests/modemmanager_template.py" --parameters \
    '{"manufacturer": "Huawei", "model": "E3372", "operator": "25001", "operator_name": "МТС",
      "replies": ["Баланс: 87,50 руб, оплачено до 20.12.2026"]}' >/dev/null 2>&1 &
mm_pid=$!
sleep 3  # the stand-in takes its name

export LEDGERIX_REGISTRY=$work/registry.db
"$reg" add 'HKLM\software\tornvale\ledgerix' /v rubday /t REG_DWORD /d 150 >/dev/null

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" LC_ALL=ru_RU.UTF-8 \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent ASAN_OPTIONS=detect_leaks=0 \
    "$app" >"$work/app.out" 2>&1 &
app_pid=$!

window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
sleep 2  # the modem listed and its code looked up
DISPLAY=$display xdotool mousemove --window "$window" 838 157 click 1
sleep 3  # the reply
import -display "$display" -window "$window" "$here/modem.png"
echo "wrote docs/screenshots/modem.png"
