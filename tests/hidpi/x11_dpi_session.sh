#!/usr/bin/env bash
# Runs a test program on a private Xvfb whose X resources say Xft.dpi, as xrdb would set them
# (the RESOURCE_MANAGER property of the root window; -noreset keeps it when the last client
# leaves), with Qt on X11.
#   x11_dpi_session.sh XFT_DPI QT_FONT_DPI EXPECTED_DPI LSAN_SUPPRESSIONS PROGRAM [ARGS...]
#   XFT_DPI or QT_FONT_DPI "-": not set. The program finds EXPECTED_DPI in LEDGERIX_TEST_DPI.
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

Xvfb -displayfd 3 -noreset -screen 0 960x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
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
unset QT_FONT_DPI QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR WAYLAND_DISPLAY
[ "$font" = - ] || export QT_FONT_DPI=$font

DISPLAY=$display QT_QPA_PLATFORM=xcb LEDGERIX_TEST_DPI=$expected "$@"
