#!/usr/bin/env bash
# Start-up of service mode to the splash on screen, on a virtual X server: from starting the
# process to its 480 x 213 window being mapped at the bottom third, RUNS times (default 10).
#   BUILD_DIR=build/release bench/shell/startup.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
runs=${1:-10}
start_x
times=()
for _ in $(seq "$runs"); do
    t0=$(now_ms)
    start_service_x11
    until window_up; do :; done
    times+=($(($(now_ms) - t0)))
    stop_service
    sleep 0.2
done
printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ' | sed 's/^/start-up to splash (ms): /'
echo
echo "median: $(printf '%s\n' "${times[@]}" | median) ms"
