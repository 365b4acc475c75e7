#!/usr/bin/env bash
# Takes the screenshots of service mode under a virtual X server at 480 x 640: the splash, a
# debit notification and the payment warning, each in the middle of its 3-second pause.
#   docs/screenshots/take.sh [BUILD_DIR]     (default build/release; needs Xvfb, xwininfo and
#                                              ImageMagick's import)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/release}" && pwd)
app=$build/src/ledgerix
dialer=$build/tools/dialer-sim/dialer-sim
reg=$build/tools/ledgerix-reg/ledgerix-reg
for tool in Xvfb xwininfo import; do
    command -v $tool >/dev/null || { echo "take.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 480x640x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 50); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done

export LEDGERIX_REGISTRY=$work/registry.db
key='HKLM\software\tornvale\ledgerix'
"$reg" add "$key" /v logpath /d "$work/kam.log" >/dev/null
"$reg" add "$key" /v rubday /t REG_DWORD /d 50 >/dev/null

# The window is up while a 480 x 213 top-level window sits at the bottom third.
window_up() { xwininfo -display "$display" -root -children | grep -q ' 480x213+0+427 '; }
wait_for() {  # wait_for up|down
    for _ in $(seq 200); do
        if [ "$1" = up ] && window_up; then return 0; fi
        if [ "$1" = down ] && ! window_up; then return 0; fi
        sleep 0.05
    done
    echo "take.sh: the window did not come $1" >&2; exit 1
}
shot() { import -display "$display" -window root "$here/$1"; echo "wrote docs/screenshots/$1"; }

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" LC_ALL=ru_RU.UTF-8 \
    "$app" /service >"$work/app.out" 2>&1 &
app_pid=$!

wait_for up
sleep 1
shot splash.png

# Two lines written during the splash: the first reading sees 100 then 87.50, a debit.
"$dialer" --log "$work/kam.log" --balances 100,87.50 --date 25.12.2099
wait_for down
wait_for up
sleep 1
shot debit.png
wait_for down

# A payment date of tomorrow: the warning follows the 3-second pause.
tomorrow=$(date -d tomorrow +%d.%m.%Y)
"$dialer" --log "$work/kam.log" --balances 80 --date "$tomorrow"
wait_for up
sleep 4
shot warning.png
