#!/usr/bin/env bash
# One reading of a dialer log by Ledgerix against awk '{ b = $3 } END { print b }' on the
# same file, side by side in one run; and the peak memory of a reading for a small and a large
# log. Needs a release build with the benchmarks (see bench/README.md).
#   bench/read_vs_awk.sh [BUILD_DIR] [MIB]      defaults: build/bench 64
set -euo pipefail

build=${1:-build/bench}
mib=${2:-64}
runs=5
sim=$build/tools/dialer-sim/dialer-sim
reader=$build/bench/balance/ledgerix-log-read
for tool in "$sim" "$reader"; do
    [ -x "$tool" ] || { echo "read_vs_awk: $tool is missing (see bench/README.md)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A log of about $2 MiB of dialer lines; the last line repeats the balance before it, so a
# reading changes nothing and leaves the file as it is for the next run.
make_log() {
    local file=$1 size=$2
    local lines=$(( size * 1024 * 1024 / 34 + 1 ))
    local last
    last=$(awk -v n="$lines" 'BEGIN { printf "%.2f", 100000 - 0.01 * (n - 1) }')
    "$sim" --log "$file" --truncate --no-lock --session s42 --date 25.12.2026 \
        --seq "100000,-0.01,$lines" --balances "$last"
}

# Prints the best wall time and the best CPU time (user + system), in milliseconds, of $runs
# runs of the command.
best_ms() {
    local best_wall= best_cpu=
    for _ in $(seq "$runs"); do
        local times wall cpu
        times=$( { TIMEFORMAT='%R %U %S'; time "$@" > /dev/null; } 2>&1 )
        read -r wall cpu < <(awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"$times")
        if [ -z "$best_wall" ] || [ "$wall" -lt "$best_wall" ]; then best_wall=$wall; fi
        if [ -z "$best_cpu" ] || [ "$cpu" -lt "$best_cpu" ]; then best_cpu=$cpu; fi
    done
    echo "$best_wall $best_cpu"
}

log=$work/kam.log
make_log "$log" "$mib"
bytes=$(stat -c %s "$log")
expected=$(awk '{ b = $3 } END { print b }' "$log")
got=$("$reader" "$log" | cut -d' ' -f1)
echo "log: $bytes bytes, $(wc -l < "$log") lines; last balance: awk $expected, Ledgerix $got"
[ "$(stat -c %s "$log")" = "$bytes" ] || { echo "read_vs_awk: the log was emptied" >&2; exit 1; }

cat "$log" > /dev/null  # both read from the page cache
read -r awk_wall awk_cpu < <(best_ms awk '{ b = $3 } END { print b }' "$log")
read -r our_wall our_cpu < <(best_ms "$reader" "$log")
[ "$(stat -c %s "$log")" = "$bytes" ] || { echo "read_vs_awk: the log was emptied" >&2; exit 1; }
awk -v aw="$awk_wall" -v ac="$awk_cpu" -v ow="$our_wall" -v oc="$our_cpu" -v runs="$runs" 'BEGIN {
    printf "best of %d, wall: awk %d ms, Ledgerix %d ms: %.1fx\n", runs, aw, ow, aw / (ow > 0 ? ow : 1)
    printf "best of %d, CPU:  awk %d ms, Ledgerix %d ms: %.1fx\n", runs, ac, oc, ac / (oc > 0 ? oc : 1)
}'

small=$work/small.log
make_log "$small" 1
rss_small=$("$reader" "$small" | awk '{ print $NF }')
rss_large=$("$reader" "$log" | awk '{ print $NF }')
echo "peak RSS of one reading: 1 MiB log ${rss_small} KiB, ${mib} MiB log ${rss_large} KiB"
