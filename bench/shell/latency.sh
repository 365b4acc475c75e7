#!/usr/bin/env bash
# Latency from the dialer's append to the notification window on screen (mapped; the program
# paints it before it goes to sleep), on a virtual X server, over RUNS changes (default 10).
# Target: median under 250 ms (the poll period is 100 ms).
#   BUILD_DIR=build/release bench/shell/latency.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
runs=${1:-10}
start_x
start_service_x11
until window_up; do sleep 0.01; done    # the splash
while window_up; do sleep 0.05; done    # gone: polling
times=()
balance=1000
for i in $(seq "$runs"); do
    sleep 0.$((RANDOM % 10))           # appends at any phase of the poll
    balance=$((balance - 7))
    t0=$(now_ms)
    "$dialer" --log "$log" --balances "$balance" --date 25.12.2099
    until window_up; do :; done
    times+=($(($(now_ms) - t0)))
    while window_up; do sleep 0.05; done
done
printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ' | sed 's/^/append to window (ms): /'
echo
echo "median: $(printf '%s\n' "${times[@]}" | median) ms"
