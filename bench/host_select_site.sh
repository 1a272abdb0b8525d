#!/usr/bin/env bash
# Times the generated site of host_select_site.py through cadhost, step by step: slab buildings
# (TPoly2Build), windows along every south facade (TSeqSunWin), names (TBuildName). Each step's
# time is the difference between the script up to it and the script up to the step before
# (whole processes' CPU time, user and system, which waits for a busy machine less than elapsed
# time does; median of the runs). Several cadhost programs are run in turn on each round,
# so that old and new builds meet the same machine load.
#   bench/host_select_site.sh [-n RUNS] [-s COLUMNSxROWS] CADHOST...   (default 3 runs, 12x10)
set -euo pipefail
runs=3 size=12x10
while getopts "n:s:" o; do
    case $o in n) runs=$OPTARG ;; s) size=$OPTARG ;; *) exit 2 ;; esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] [-s COLSxROWS] CADHOST..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cpu_time.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 "$here/host_select_site.py" "$dir" "${size%x*}" "${size#*x}"
cells=$(( ${size%x*} * ${size#*x} ))
# The script's parts: 5 lines of TPoly2Build, 10 a facade of windows, 5 a name.
head -n 5 "$dir/site.scr" > "$dir/1.scr"
head -n $((5 + 10 * cells)) "$dir/site.scr" > "$dir/2.scr"
cp "$dir/site.scr" "$dir/3.scr"
echo "site: $cells buildings, $((cells * 30)) windows; $(uptime | sed 's/.*load/load/')"
declare -A times
for ((r = 0; r < runs; ++r)); do
    for prog in "$@"; do
        for part in 1 2 3; do
            s=$(cpu_seconds "$prog" --load insolar "$dir/site.dxf" --script "$dir/$part.scr" --out "$dir/out.dxf")
            times[$prog,$part]+="$s "
        done
    done
done
for prog in "$@"; do
    t1=$(echo "${times[$prog,1]}" | median)
    t2=$(echo "${times[$prog,2]}" | median)
    t3=$(echo "${times[$prog,3]}" | median)
    awk -v p="$prog" -v a="$t1" -v b="$t2" -v c="$t3" 'BEGIN {
        printf "%s\n  CPU: whole script %.2f s; TPoly2Build and opening %.2f s; TSeqSunWin %.2f s; TBuildName %.2f s\n",
               p, c, a, b - a, c - b }'
done
echo "$(uptime | sed 's/.*load/load/')"
