#!/usr/bin/env bash
# Service mode on a real X server (Xvfb, 480 x 640): the splash and a notification sit exactly
# at the bottom third, and the notification is painted during its pause, not left blank.
#   x11_window_test.sh LEDGERIX DIALER_SIM LSAN_SUPPRESSIONS
set -euo pipefail
app=$1 dialer=$2
export LSAN_OPTIONS=suppressions=$3

work=$(mktemp -d)
app_pid= x_pid=
# Under set -e a failing kill (the program already gone) would end the cleanup early and leave
# the X server running, holding its display's socket for every later test.
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
    if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null || true; wait "$x_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/x11_session.sh"
start_xvfb
make_hive "$work/kam.log"

# Distinct colours in the bottom third: a blank window has one, text and bar many.
colours() {
    import -display "$display" -window root -crop 480x213+0+427 +repage png:- |
        identify -format '%k' -
}

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" "$app" /service >"$work/app.out" 2>&1 &
app_pid=$!

wait_for up
sleep 0.5
c=$(colours); [ "$c" -gt 8 ] || fail "the splash is blank ($c colours)"
"$dialer" --log "$work/kam.log" --balances 100,87.50 --date 25.12.2099 >/dev/null
wait_for down
wait_for up
sleep 0.3
c=$(colours); [ "$c" -gt 8 ] || fail "the notification is blank during its pause ($c colours)"
wait_for down
kill -0 "$app_pid" || fail "service mode ended"
[ ! -s "$work/kam.log" ] || fail "the log was not emptied"
echo "PASS"
