#!/usr/bin/env bash
# The hive tool on one key DEPTH levels deep (each level named "k"): the time and peak memory
# of an import, an export of everything to standard output, and a query /s. Walking the tree
# costs one step per key, so doubling DEPTH should about double the import's time; export and
# query write every key's full path, DEPTH * (DEPTH + 1) characters in all, and grow with that.
#   bench/reg_depth.sh [BUILD_DIR] [DEPTH...]      defaults: build/release 1000 5000
set -euo pipefail

build=${1:-build/release}
shift || true
depths=("$@")
[ ${#depths[@]} -gt 0 ] || depths=(1000 5000)
reg=$build/tools/ledgerix-reg/ledgerix-reg
[ -x "$reg" ] || { echo "reg_depth: $reg is missing (build ledgerix-reg first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the command with its output thrown away; prints "<seconds> s, <peak KiB> KiB".
measure() {
    /usr/bin/time -f '%e s, %M KiB' -o "$work/time" "$@" > /dev/null
    cat "$work/time"
}

for depth in "${depths[@]}"; do
    file=$work/deep-$depth.reg
    {
        printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE'
        for ((i = 0; i < depth; i++)); do printf '\\k'; done
        printf ']\n"v"=dword:00000001\n'
    } > "$file"
    export LEDGERIX_REGISTRY=$work/hive-$depth.db
    echo "depth $depth ($(stat -c %s "$file") bytes of .reg):"
    echo "  import:       $(measure "$reg" import "$file")"
    echo "  export HKLM -: $(measure "$reg" export HKLM -)"
    echo "  query HKLM /s: $(measure "$reg" query HKLM /s)"
done
