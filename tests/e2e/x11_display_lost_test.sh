#!/usr/bin/env bash
# The display goes away under an idle service (a logout that leaves session processes
# running): the service ends at once, lets go of the hive's lock so that the next login's
# service can start, and reads nothing more from the log.
#   x11_display_lost_test.sh LEDGERIX DIALER_SIM LSAN_SUPPRESSIONS
set -euo pipefail
app=$1 dialer=$2
export LSAN_OPTIONS=suppressions=$3

work=$(mktemp -d)
app_pid= x_pid=
cleanup() {
    if [ -n "$app_pid" ]; then kill -9 "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
    if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null || true; wait "$x_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/x11_session.sh"
start_xvfb
mkdir "$work/hive"
make_hive "$work/kam.log" "$work/hive/registry.db"
"$dialer" --log "$work/kam.log" --balances 100 --date 25.12.2099 >/dev/null

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" "$app" /service >"$work/app.out" 2>&1 &
app_pid=$!
wait_for up    # the splash
# The first balance is read after the splash, and its window goes after its 3 s and the slide.
for _ in $(seq 400); do [ -s "$work/kam.log" ] || break; sleep 0.05; done
[ ! -s "$work/kam.log" ] || fail "the first balance was not read"
sleep 4
wait_for down

# The display goes: the idle service ends within a few seconds (a deadline, not a measure;
# an idle service that never looks at its display stays for ever).
kill -9 "$x_pid"
wait "$x_pid" 2>/dev/null || true
x_pid=
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then fail "the service still runs 10 s after its display went"; fi
app_pid=

# The lock is free for the next login's service, and the next line stays in the log.
flock -n -E 99 "$work/hive" true || fail "the hive's folder is still locked"
"$dialer" --log "$work/kam.log" --balances 90 --date 25.12.2099 >/dev/null
sleep 1
[ -s "$work/kam.log" ] || fail "the log was read after the display went"
echo "PASS"
