#!/usr/bin/env bash
# The real program's settings window on the display x11_dpi_session.sh prepared (its size,
# DPI and the area its panels leave): the window lies inside that area, as wide as the
# layout at that DPI where the area allows and no wider than the area, and a budget typed
# and a click on Save at the window's bottom edge store the settings and end the program.
#   x11_settings_fit_check.sh LEDGERIX LEDGERIX_REG WIDTH_AT_96
#   (DISPLAY, LEDGERIX_TEST_DPI, LEDGERIX_TEST_AVAILABLE and LEDGERIX_REGISTRY set)
set -euo pipefail
app=$1 reg=$2 width96=$3
dpi=$LEDGERIX_TEST_DPI
px() { echo $((($1 * dpi + 48) / 96)); }
IFS=, read -r ax ay aw ah <<<"$LEDGERIX_TEST_AVAILABLE"
work=$(mktemp -d)
app_pid=
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$work/app.out" 2>/dev/null; exit 1; }
key='HKLM\software\tornvale\ledgerix'
"$reg" add "$key" /v logpath /d /home/user/kam.log /f >/dev/null
"$reg" add "$key" /v rubday /t REG_DWORD /d 42 /f >/dev/null

"$app" >"$work/app.out" 2>&1 &
app_pid=$!
window=
for _ in $(seq 400); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.05
done
[ -n "$window" ] || fail "no settings window came up"
sleep 0.5  # placed after its first frame
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "the settings window: ${WIDTH}x${HEIGHT}+${X}+${Y} in ${aw}x${ah}+${ax}+${ay} at $dpi dpi"
[ "$X" -ge "$ax" ] && [ "$Y" -ge "$ay" ] && [ $((X + WIDTH)) -le $((ax + aw)) ] &&
    [ $((Y + HEIGHT)) -le $((ay + ah)) ] || fail "the window is not inside the area"
want=$(px "$width96")
if [ "$want" -le "$aw" ]; then
    [ "$WIDTH" -ge "$want" ] || fail "the window is $WIDTH wide, the layout $want"
else
    [ "$WIDTH" -eq "$aw" ] || fail "the window is $WIDTH wide, not the area's $aw"
fi

# The budget (at 60, 236 of the first controls) typed anew, then Save along the bottom.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" "$(px 60)" "$(px 236)" click 1
xdotool key ctrl+a
xdotool type --delay 20 150
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - $(px 8))) click 1
status=
for _ in $(seq 600); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
        set +e; wait "$app_pid"; status=$?; set -e; app_pid=; break
    fi
    sleep 0.05
done
[ -n "$status" ] || fail "Save did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with $status"
"$reg" query "$key" /v rubday | grep -q 'REG_DWORD *0x96$' || fail "the budget typed was not stored"
echo PASS
