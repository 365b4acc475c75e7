#!/usr/bin/env bash
# ledgerix-ussd against the tests' ModemManager stand-in (python3-dbusmock) on a private bus:
# the wall time of one whole request (start, bus, reply, log line, exit), RUNS times with the
# median; then the CPU that `--every 1h` uses while it waits, over SECONDS; then the wall time
# of `--timeout 3s` against a modem that never answers (the goal: under 3.5 s), 3 times.
#   BUILD_DIR=build/release bench/ussd.sh [RUNS] [SECONDS]
set -euo pipefail
runs=${1:-20}
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build/release}
ussd="$build/tools/ledgerix-ussd/ledgerix-ussd"
[ -x "$ussd" ] || { echo "no $ussd: build the target ledgerix-ussd" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export LEDGERIX_REGISTRY="$work/registry.db"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
dbus-daemon --config-file="$root/tests/ussd/bus.conf" --address="$DBUS_SYSTEM_BUS_ADDRESS" \
    --nofork --nopidfile >"$work/bus.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done
# serve PARAMETERS: the stand-in, until it has its name on the bus; its pid in $served.
serve() {
    /usr/bin/python3 -m dbusmock --template "$root/tests/ussd/modemmanager_template.py" \
        -p "$1" >"$work/mm.out" 2>&1 &
    served=$!
    pids+=($served)
    for _ in $(seq 200); do
        dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
            string:org.freedesktop.ModemManager1 2>/dev/null | grep -q 'boolean true' && break
        sleep 0.05
    done
}
serve '{"replies": ["Ваш баланс -5.30 руб. Следующее списание 01.02.2027"]}'

now_ns() { date +%s%N; }
times=()
for _ in $(seq "$runs"); do
    t0=$(now_ns)
    "$ussd" --code '*100#' --log "$work/kam.log"
    times+=($((($(now_ns) - t0) / 1000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
    printf "one request: median %.1f ms, best %.1f ms, worst %.1f ms (%d runs)\n",
        t[int((NR + 1) / 2)] / 1000, t[1] / 1000, t[NR] / 1000, NR }'
[ "$(wc -l <"$work/kam.log")" -eq "$runs" ] || { echo "not every run wrote its line" >&2; exit 1; }

"$ussd" --code '*100#' --log "$work/kam.log" --every 1h &
pid=$!
pids+=($pid)
sleep 2  # the first request
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
a=$(ticks)
sleep "$seconds"
b=$(ticks)
awk -v d=$((b - a)) -v hz="$hz" -v s="$seconds" -v rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")" 'BEGIN {
    printf "--every 1h while waiting: %d ticks of 1/%d s in %d s = %.3f %% of one core; RSS %.1f MiB\n",
        d, hz, s, 100 * d / hz / s, rss / 1024 }'
kill -TERM "$pid"
wait "$pid" && echo "stopped by SIGTERM: exit status 0"

# A stand-in that sleeps on the request answers nothing else meanwhile: a fresh one each time.
kill "$served"
for _ in 1 2 3; do
    serve '{"replies": [{"sleep": 30}]}'
    t0=$(now_ns)
    "$ussd" --code '*100#' --log "$work/kam.log" --timeout 3s 2>/dev/null &&
        { echo "a reply came from a stand-in that never answers" >&2; exit 1; }
    t=$((($(now_ns) - t0) / 1000))
    awk -v t="$t" 'BEGIN { printf "--timeout 3s, no reply: gave up after %.3f s\n", t / 1e6 }'
    kill "$served"
done
