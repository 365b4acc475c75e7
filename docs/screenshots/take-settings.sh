#!/usr/bin/env bash
# Takes the screenshot of the settings window under a virtual X server, with a log path and a
# daily budget in the hive.
#   docs/screenshots/take-settings.sh [BUILD_DIR]   (default build/release; needs Xvfb, xdotool
#                                                    and ImageMagick's import)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/release}" && pwd)
app=$build/src/ledgerix
reg=$build/tools/ledgerix-reg/ledgerix-reg
for tool in Xvfb xdotool import; do
    command -v $tool >/dev/null || { echo "take-settings.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it takes connections.
exec {numbers}<> <(:)
Xvfb -displayfd "$numbers" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
read -r -t 30 number <&"$numbers"
display=:$number

export LEDGERIX_REGISTRY=$work/registry.db
key='HKLM\software\tornvale\ledgerix'
"$reg" add "$key" /v logpath /d /home/user/KAM/dialer.log >/dev/null
"$reg" add "$key" /v rubday /t REG_DWORD /d 150 >/dev/null

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" LC_ALL=ru_RU.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 "$app" >"$work/app.out" 2>&1 &
app_pid=$!

window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
sleep 1  # the first paint
import -display "$display" -window "$window" "$here/settings.png"
echo "wrote docs/screenshots/settings.png"
