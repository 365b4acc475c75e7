#!/usr/bin/env bash
# ledgerix-history export --csv against sqlite3 -csv running the same select on the same
# hive, side by side in one run.
#   BUILD_DIR=build/bench bench/shell/history_export.sh [RUNS]
# BUILD_DIR is a release build with ledgerix-history and ledgerix_seed_history
# (cmake --build build/bench --target ledgerix-history ledgerix_seed_history). Seeds a hive
# under $TMPDIR with 5 years of readings, one every 10 minutes (262,944 rows), checks that
# both give the same rows, then runs the two in RUNS rounds (9 by default), taking turns
# which goes first, each writing to a file beside the hive. Prints every round, the medians
# of wall and CPU time and the ratio; the goal is a ratio of at most 2.
set -euo pipefail

runs=${1:-9}
build=$(cd "${BUILD_DIR:-build/bench}" && pwd)
tool=$build/tools/ledgerix-history/ledgerix-history
seed=$build/bench/history/ledgerix_seed_history
for f in "$tool" "$seed"; do
    [ -x "$f" ] || { echo "missing $f (cmake --build $build --target ledgerix-history ledgerix_seed_history)" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "needs the sqlite3 command (apt-get install sqlite3)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ledgerix-history-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LEDGERIX_REGISTRY=$work/registry.db
rows=$("$seed" "$LEDGERIX_REGISTRY" --days 1826 --every-minutes 10)
# What the tool runs for an export of every day.
select='SELECT seq, time_ms, day, balance, change, debits, topups, payment_date FROM history ORDER BY seq'

echo "hive: $rows rows, $(du -k "$LEDGERIX_REGISTRY" | cut -f1) KiB on $(df -T "$work" | awk 'NR == 2 { print $2 }') ($work)"
"$tool" export --csv >"$work/tool.csv"
sqlite3 -csv "$LEDGERIX_REGISTRY" "$select" >"$work/sqlite.csv"
[ "$(($(wc -l <"$work/tool.csv") - 1))" -eq "$rows" ] || { echo "the tool wrote the wrong number of rows" >&2; exit 1; }
[ "$(wc -l <"$work/sqlite.csv")" -eq "$rows" ] || { echo "sqlite3 wrote the wrong number of rows" >&2; exit 1; }
echo "CSV: tool $(wc -c <"$work/tool.csv") bytes, sqlite3 $(wc -c <"$work/sqlite.csv") bytes"

# Wall and CPU (user + system) milliseconds of one command, its output to a file.
measure() {
    local out=$1
    shift
    local start end cpu
    start=$(date +%s%N)
    cpu=$( { /usr/bin/time -f '%U %S' "$@" >"$out"; } 2>&1 | tail -1)
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $(awk '{ printf "%d", ($1 + $2) * 1000 }' <<<"$cpu")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/tool.times"
: >"$work/sqlite.times"
printf '%5s  %16s  %16s\n' round "tool wall/cpu ms" "sqlite3 wall/cpu"
for round in $(seq 1 "$runs"); do
    if [ $((round % 2)) -eq 1 ]; then
        t=$(measure "$work/tool.csv" "$tool" export --csv)
        s=$(measure "$work/sqlite.csv" sqlite3 -csv "$LEDGERIX_REGISTRY" "$select")
    else
        s=$(measure "$work/sqlite.csv" sqlite3 -csv "$LEDGERIX_REGISTRY" "$select")
        t=$(measure "$work/tool.csv" "$tool" export --csv)
    fi
    echo "$t" >>"$work/tool.times"
    echo "$s" >>"$work/sqlite.times"
    printf '%5d  %16s  %16s\n' "$round" "${t/ //}" "${s/ //}"
done
tool_wall=$(cut -d' ' -f1 "$work/tool.times" | median)
tool_cpu=$(cut -d' ' -f2 "$work/tool.times" | median)
sqlite_wall=$(cut -d' ' -f1 "$work/sqlite.times" | median)
sqlite_cpu=$(cut -d' ' -f2 "$work/sqlite.times" | median)
echo "median wall: tool $tool_wall ms, sqlite3 $sqlite_wall ms, ratio $(awk -v a="$tool_wall" -v b="$sqlite_wall" 'BEGIN { printf "%.2f", a / b }') (goal: at most 2)"
echo "median CPU:  tool $tool_cpu ms, sqlite3 $sqlite_cpu ms, ratio $(awk -v a="$tool_cpu" -v b="$sqlite_cpu" 'BEGIN { printf "%.2f", a / b }')"
