#!/usr/bin/env bash
# What a PRAGMA quick_check would cost each time the history is opened, over the history of
# five years that the other history benchmarks use, beside what a look the history window
# takes (the days of a month) costs on the same hive.
#   BUILD_DIR=build/bench bench/shell/history_quick_check.sh [RUNS]
# BUILD_DIR is a release build with ledgerix_seed_history
# (cmake --build build/bench --target ledgerix_seed_history). Seeds a hive under $TMPDIR
# with 262,944 rows, then times each statement RUNS times (9 by default) in one sqlite3
# process per run, the file in the page cache. Prints every run and the medians. The bound a
# check at opening would have to keep: 50 ms.
set -euo pipefail

runs=${1:-9}
build=$(cd "${BUILD_DIR:-build/bench}" && pwd)
seed=$build/bench/history/ledgerix_seed_history
[ -x "$seed" ] || { echo "missing $seed (cmake --build $build --target ledgerix_seed_history)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "needs the sqlite3 command (apt-get install sqlite3)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ledgerix-quick-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
hive=$work/registry.db
rows=$("$seed" "$hive" --days 1826 --every-minutes 10)
echo "hive: $rows rows, $(du -k "$hive" | cut -f1) KiB"
cat "$hive" >/dev/null  # into the page cache

# Milliseconds of one statement, as sqlite3's own timer gives its wall time.
timed() {
    printf '.timer on\n%s;\n' "$1" | sqlite3 "$hive" 2>&1 |
        awk '/^Run Time/ { printf "%d\n", $4 * 1000 }' | tail -1
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

month="SELECT day, total(debits), total(topups), count(*) FROM history WHERE day >= date('now', '-30 days') GROUP BY day"
: >"$work/check"
: >"$work/month"
printf '%5s  %14s  %14s\n' run "quick_check ms" "a month ms"
for run in $(seq 1 "$runs"); do
    c=$(timed "PRAGMA quick_check")
    m=$(timed "$month")
    echo "$c" >>"$work/check"
    echo "$m" >>"$work/month"
    printf '%5d  %14s  %14s\n' "$run" "$c" "$m"
done
echo "median: quick_check $(median <"$work/check") ms, a month's days $(median <"$work/month") ms (bound for a check at opening: 50 ms)"
