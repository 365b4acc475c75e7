#!/usr/bin/env bash
# The real program on the display x11_dpi_session.sh prepared: the settings window is as large
# as the DPI makes it (470 x 759 at 96 dpi), and the splash still covers the bottom third of
# the screen.
#   x11_program_check.sh LEDGERIX   (DISPLAY, LEDGERIX_TEST_DPI and LEDGERIX_REGISTRY set)
set -euo pipefail
app=$1
k=$((LEDGERIX_TEST_DPI / 96))
work=$(mktemp -d)
app_pid=
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$work/app.out" 2>/dev/null; exit 1; }

# The first mapped window of the program started last.
window_of() {
    local w=
    for _ in $(seq 400); do
        w=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1) || true
        [ -n "$w" ] && break
        sleep 0.05
    done
    [ -n "$w" ] || fail "no window of $1 came up"
    echo "$w"
}
stop() { kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; app_pid=; }

"$app" >"$work/app.out" 2>&1 &
app_pid=$!
eval "$(xdotool getwindowgeometry --shell "$(window_of 'the settings window')")"
[ "${WIDTH}x${HEIGHT}" = "$((470 * k))x$((759 * k))" ] ||
    fail "the settings window is ${WIDTH}x${HEIGHT} at $LEDGERIX_TEST_DPI dpi"
stop

read -r sw sh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
"$app" /service >"$work/app.out" 2>&1 &
app_pid=$!
eval "$(xdotool getwindowgeometry --shell "$(window_of 'the splash')")"
expected="${sw}x$((sh / 3))+0+$((sh - sh / 3))"
[ "${WIDTH}x${HEIGHT}+${X}+${Y}" = "$expected" ] ||
    fail "the splash is at ${WIDTH}x${HEIGHT}+${X}+${Y}, not $expected"
stop
echo PASS
