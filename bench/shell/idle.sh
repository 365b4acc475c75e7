#!/usr/bin/env bash
# Idle cost of service mode: after the splash, SECONDS (default 30) of polling a log that does
# not change; prints the CPU used in percent of one core and the resident memory (largest
# sample, and the peak the kernel recorded). Targets: under 0.5 % and under 40 MiB.
#   BUILD_DIR=build/release bench/shell/idle.sh [SECONDS] [offscreen|x11]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-30}
platform=${2:-offscreen}
if [ "$platform" = x11 ]; then
    start_x
    start_service_x11
else
    QT_QPA_PLATFORM=offscreen "$app" /service >"$work/app.out" 2>&1 &
    app_pid=$!
fi
sleep 5  # the splash, and the first polls

ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
start=$(now_ms)
max_rss=0
for _ in $(seq "$seconds"); do
    sleep 1
    r=$(rss_kib)
    [ "$r" -gt "$max_rss" ] && max_rss=$r
done
t1=$(ticks)
elapsed=$(($(now_ms) - start))
hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
kill -0 "$app_pid" || { echo "service mode ended" >&2; exit 1; }
awk -v d=$((t1 - t0)) -v hz="$hz" -v ms="$elapsed" -v rss="$max_rss" -v hwm="$hwm" -v p="$platform" 'BEGIN {
    printf "platform %s, %.1f s of polling\n", p, ms / 1000
    printf "CPU: %d ticks of 1/%d s = %.3f %% of one core\n", d, hz, 100 * d / hz / (ms / 1000)
    printf "RSS: largest sample %.1f MiB, peak %.1f MiB\n", rss / 1024, hwm / 1024
}'
