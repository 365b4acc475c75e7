#!/usr/bin/env bash
# Takes the screenshot of a debit notification on Wayland: a headless sway (1280 x 720, no
# XWayland) with another client's window focused under the band, in the middle of the band's
# 3-second pause.
#   tests/wayland/wayland_session.sh sway docs/screenshots/take-wayland.sh [BUILD_DIR] [CLIENT]
#   (default build/release; CLIENT: the tests' wl_test_client, default build/asan's)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/release}" && pwd)
client=${2:-$here/../../build/asan/tests/wayland/wl_test_client}
app=$build/src/ledgerix
dialer=$build/tools/dialer-sim/dialer-sim
reg=$build/tools/ledgerix-reg/ledgerix-reg
[ -n "${SWAYSOCK:-}" ] || { echo "take-wayland.sh: run it inside wayland_session.sh sway" >&2; exit 1; }
for tool in grim "$client"; do
    command -v "$tool" >/dev/null || { echo "take-wayland.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${client_pid:-}" ] && kill "$client_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export LEDGERIX_REGISTRY=$work/registry.db
key='HKLM\software\tornvale\ledgerix'
"$reg" add "$key" /v logpath /d "$work/kam.log" >/dev/null
"$reg" add "$key" /v rubday /t REG_DWORD /d 50 >/dev/null

# Another window with the focus, as a desktop has one; it stays while its input is open.
mkfifo "$work/client.in"
"$client" --window terminal <"$work/client.in" >/dev/null 2>&1 &
client_pid=$!
exec 3>"$work/client.in"
sleep 0.5

# The band's first frames are stamped on stderr, one for each band.
frames() { grep -c '^band-frame-ms' "$work/app.out" || true; }
wait_frames() {
    for _ in $(seq 200); do [ "$(frames)" -ge "$1" ] && return 0; sleep 0.05; done
    echo "take-wayland.sh: no band" >&2; cat "$work/app.out" >&2; exit 1
}
env -u QT_QPA_PLATFORM -u DISPLAY LEDGERIX_BAND_FRAMES=1 LC_ALL=ru_RU.UTF-8 \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$app" /service >"$work/app.out" 2>&1 &
app_pid=$!
wait_frames 1
# The pointer out of the way, in the top right corner.
echo "click 1279 0 1280 720" >&3
# A first balance, read once the splash is gone; then a debit after its band.
"$dialer" --log "$work/kam.log" --balances 100 --date 25.12.2099
wait_frames 2
sleep 4
"$dialer" --log "$work/kam.log" --balances 87.50 --date 25.12.2099
wait_frames 3
sleep 1
grim "$here/wayland.png"
echo "wrote docs/screenshots/wayland.png"
