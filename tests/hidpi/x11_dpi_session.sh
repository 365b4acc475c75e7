#!/usr/bin/env bash
# Runs a test program on a private Xvfb whose X resources say Xft.dpi, as xrdb would set them
# (the RESOURCE_MANAGER property of the root window; -noreset keeps it when the last client
# leaves), with Qt on X11.
#   x11_dpi_session.sh XFT_DPI QT_FONT_DPI EXPECTED_DPI LSAN_SUPPRESSIONS PROGRAM [ARGS...]
#   XFT_DPI or QT_FONT_DPI "-": not set. The program finds EXPECTED_DPI in LEDGERIX_TEST_DPI.
#   LEDGERIX_TEST_SCREEN: the screen's size, WxH (960x1280 unless given).
#   LEDGERIX_TEST_WORKAREA: x,y,w,h of the area a desktop's panels leave, set as the window
#   manager would set it (_NET_WORKAREA on the root window, which Qt reads for a screen's
#   available geometry); without it the whole screen. The program finds the area in
#   LEDGERIX_TEST_AVAILABLE either way.
set -euo pipefail
xft=$1 font=$2 expected=$3
export LSAN_OPTIONS=suppressions=$4
shift 4

work=$(mktemp -d)
x_pid=
cleanup() {
    if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null || true; wait "$x_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The machine's session bus and settings are none of the test's business.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no_session_bus"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
export LEDGERIX_REGISTRY=$work/registry.db

screen=${LEDGERIX_TEST_SCREEN:-960x1280}
Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=:$(head -n 1 "$work/display")
for _ in $(seq 200); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.05; done
xwininfo -display "$display" -root >/dev/null 2>&1 || fail "Xvfb on $display does not answer"

if [ "$xft" != - ]; then
    xprop -display "$display" -root -f RESOURCE_MANAGER 8s \
        -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$xft")"
    xprop -display "$display" -root RESOURCE_MANAGER | grep -q "Xft.dpi:.*$xft" ||
        fail "Xft.dpi did not stay on $display"
fi
if [ -n "${LEDGERIX_TEST_WORKAREA:-}" ]; then
    xprop -display "$display" -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$LEDGERIX_TEST_WORKAREA"
    export LEDGERIX_TEST_AVAILABLE=$LEDGERIX_TEST_WORKAREA
else
    export LEDGERIX_TEST_AVAILABLE=0,0,${screen%x*},${screen#*x}
fi
unset QT_FONT_DPI QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR WAYLAND_DISPLAY
[ "$font" = - ] || export QT_FONT_DPI=$font

DISPLAY=$display QT_QPA_PLATFORM=xcb LEDGERIX_TEST_DPI=$expected "$@"
