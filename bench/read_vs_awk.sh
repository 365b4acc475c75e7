#!/usr/bin/env bash
# One reading of a dialer log by Ledgerix, side by side in one run with awk doing the same job
#   awk '{ v = $3 + 0; if (NR > 1 && v < p) s += p - v; p = v } END { print s }'
# and with cat reading the file; then the peak memory of a reading of a small log, of the
# large log and of a log that is one line of 1 GiB. Needs a release build with the
# benchmarks (see bench/README.md). The files go in a temporary folder under $TMPDIR (/tmp).
#   bench/read_vs_awk.sh [BUILD_DIR] [MIB]      defaults: build/bench 64
set -euo pipefail

build=${1:-build/bench}
mib=${2:-64}
runs=${RUNS:-9}
sim=$build/tools/dialer-sim/dialer-sim
reader=$build/bench/balance/ledgerix-log-read
for tool in "$sim" "$reader"; do
    [ -x "$tool" ] || { echo "read_vs_awk: $tool is missing (see bench/README.md)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk_job='{ v = $3 + 0; if (NR > 1 && v < p) s += p - v; p = v } END { print s }'
sum_debits='{ v = $3 + 0; if (NR > 1 && v < p) s += p - v; p = v } END { printf "%.2f\n", s }'

# A log of about $2 MiB of dialer lines, each a debit of one kopeck.
make_log() {
    local file=$1 size=$2
    local lines=$(( size * 1024 * 1024 / 34 + 1 ))
    "$sim" --log "$file" --truncate --no-lock --session s42 --date 25.12.2026 \
        --seq "100000,-0.01,$lines"
}

# A reading takes its lines out of the log: every run starts from a fresh copy (in the page
# cache and on disk, untimed). Runs one command once on that copy and prints its wall time and
# CPU time (user + system) in milliseconds.
time_once() {
    cp "$master" "$log"
    sync "$log"  # else emptying it waits for the copy to reach the disk
    local times
    times=$( { TIMEFORMAT='%R %U %S'; time "$@" > /dev/null; } 2>&1 )
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"$times"
}

# The best and the median of a list of numbers.
best_median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}
master=$work/master.log
log=$work/kam.log
make_log "$master" "$mib"
bytes=$(stat -c %s "$master")
cp "$master" "$log"
expected=$(awk "$sum_debits" "$log")
# Held at the first balance, as after a reading that ended there.
first=$(awk '{ print $3; exit }' "$log")
got=$("$reader" "$log" "$first" | awk '{ printf "%.2f", $4 }')
echo "log: $bytes bytes, $(wc -l < "$master") lines; debits: awk $expected, Ledgerix $got"
[ "$expected" = "$got" ] || { echo "read_vs_awk: the sums differ" >&2; exit 1; }
[ "$(stat -c %s "$log")" = 0 ] || { echo "read_vs_awk: the log was not emptied" >&2; exit 1; }

# The emptying alone: the kernel's cost of cutting the whole log off (a reading that took the
# whole log does just that), which neither cat nor awk pays. On a file system mounted with
# "discard" it waits for the device to be told of the freed blocks.
# The four commands take turns, run after run, so that a slower spell of a shared machine
# falls on all of them alike.
declare -A walls cpus
for _ in $(seq "$runs"); do
    for tool in cat awk ours cut; do
        case $tool in
            cat) command=(cat "$log") ;;
            awk) command=(awk "$awk_job" "$log") ;;
            ours) command=("$reader" "$log" "$first") ;;
            cut) command=(truncate -s 0 "$log") ;;
        esac
        read -r wall cpu < <(time_once "${command[@]}")
        walls[$tool]+=" $wall"
        cpus[$tool]+=" $cpu"
    done
done
read -r cat_wall cat_wall_med < <(best_median ${walls[cat]})
read -r awk_wall awk_wall_med < <(best_median ${walls[awk]})
read -r our_wall our_wall_med < <(best_median ${walls[ours]})
read -r cut_wall cut_wall_med < <(best_median ${walls[cut]})
read -r cat_cpu cat_cpu_med < <(best_median ${cpus[cat]})
read -r awk_cpu awk_cpu_med < <(best_median ${cpus[awk]})
read -r our_cpu our_cpu_med < <(best_median ${cpus[ours]})
read -r cut_cpu cut_cpu_med < <(best_median ${cpus[cut]})
echo "the log's file system: $(findmnt -n -o FSTYPE,OPTIONS --target "$work" 2>/dev/null | head -n 1)"
awk -v cw="$cat_wall" -v cc="$cat_cpu" -v aw="$awk_wall" -v ac="$awk_cpu" \
    -v ow="$our_wall" -v oc="$our_cpu" -v tw="$cut_wall" -v tc="$cut_cpu" \
    -v cwm="$cat_wall_med" -v ccm="$cat_cpu_med" -v awm="$awk_wall_med" -v acm="$awk_cpu_med" \
    -v owm="$our_wall_med" -v ocm="$our_cpu_med" -v twm="$cut_wall_med" -v tcm="$cut_cpu_med" \
    -v runs="$runs" '
    function one(x) { return x > 0 ? x : 1 }
    function row(what, c, a, o, t) {
        printf "%-13s cat %3d ms, awk %4d ms, Ledgerix %3d ms (truncate -s 0 alone %3d ms): %.1fx faster than awk, %.1fx the time of cat\n", what, c, a, o, t, a / one(o), o / one(c)
    }
    BEGIN {
        row("best wall:", cw, aw, ow, tw); row("median wall:", cwm, awm, owm, twm)
        row("best CPU:", cc, ac, oc, tc); row("median CPU:", ccm, acm, ocm, tcm)
        printf "of %d runs each; goals: at least 8x faster than awk, at most 4x the time of cat\n", runs
    }'

small=$work/small.log
make_log "$small" 1
rss_small=$("$reader" "$small" | awk '{ print $NF }')
cp "$master" "$log"
rss_large=$("$reader" "$log" | awk '{ print $NF }')
# One line of 1 GiB without a line end, then a debit.
huge=$work/huge.log
printf '12:00 s1 ' > "$huge"
truncate -s 1G "$huge"
printf ' 25.12.2026\n12:00:01 s1 90 25.12.2026\n' >> "$huge"
rss_huge=$("$reader" "$huge" 100 | awk '{ print $NF }')
echo "peak RSS of one reading: 1 MiB log ${rss_small} KiB, ${mib} MiB log ${rss_large} KiB, 1 GiB line ${rss_huge} KiB"
