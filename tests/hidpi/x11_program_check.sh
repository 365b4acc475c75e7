#!/usr/bin/env bash
# The real program on the display x11_dpi_session.sh prepared: the settings window is as wide
# as the DPI makes its layout where the screen allows it (940 at 96 dpi, its two blocks side by
# side) and inside the screen, and the splash still covers the bottom third of the screen.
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
read -r sw sh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
eval "$(xdotool getwindowgeometry --shell "$(window_of 'the settings window')")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$sw" ] && [ $((Y + HEIGHT)) -le "$sh" ] ||
    fail "the settings window at ${WIDTH}x${HEIGHT}+${X}+${Y} is not inside the screen"
if [ $((940 * k)) -le "$sw" ]; then
    [ "$WIDTH" -eq $((940 * k)) ]
else
    [ "$WIDTH" -ge $((470 * k)) ]
fi || fail "the settings window is ${WIDTH}x${HEIGHT} at $LEDGERIX_TEST_DPI dpi"
stop

"$app" /service >"$work/app.out" 2>&1 &
app_pid=$!
eval "$(xdotool getwindowgeometry --shell "$(window_of 'the splash')")"
expected="${sw}x$((sh / 3))+0+$((sh - sh / 3))"
[ "${WIDTH}x${HEIGHT}+${X}+${Y}" = "$expected" ] ||
    fail "the splash is at ${WIDTH}x${HEIGHT}+${X}+${Y}, not $expected"
stop
echo PASS
