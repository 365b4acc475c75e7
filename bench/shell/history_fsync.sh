#!/usr/bin/env bash
# Counts the syncs of one stored reading, side by side in one run: the day's counter alone
# (without a history row) and the counter with the reading's history row and the
# log's mark in the same transaction. Each stores 200 readings in a hive on disk under
# strace; the syncs per reading must be the same.
#
#   bench/shell/history_fsync.sh [BUILD_DIR]     (default build/bench; needs strace)
set -euo pipefail
build=${1:-build/bench}
bench=$build/bench/store/ledgerix_store_bench
[ -x "$bench" ] || { echo "build $bench first (see bench/README.md)" >&2; exit 1; }
for name in BM_CommitCounter/fixed BM_CommitReading/fixed; do
    report=$(mktemp)
    strace -f -c -o "$report" -e trace=fsync,fdatasync,sync_file_range \
        "$bench" --benchmark_filter="^$name" >/dev/null
    syncs=$(awk '$NF ~ /^(fsync|fdatasync|sync_file_range)$/ { n += $4 } END { print n + 0 }' "$report")
    rm -f "$report"
    # 200 stored readings, plus the hive made once at the start.
    printf '%-26s %6d syncs for 200 readings (%.2f per reading)\n' "$name" "$syncs" \
        "$(echo "$syncs / 200" | bc -l)"
done
