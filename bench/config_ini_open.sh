#!/usr/bin/env bash
# Opening a drawing with a config.ini of many sections beside it: cadhost loads insolar and opens
# samples/site.dxf, once with no config.ini and once for each size with N one-key sections
# ("[sI]" and "k=1"), and quits. Prints each opening's time (whole process, CPU user and system,
# median of the runs) and what the config.ini added, as a multiple of the drawing's own time,
# beside the time Python's configparser takes to read the same file (the peer; "-" without it).
# Several cadhost programs are run in turn on each round, so that old and new builds meet the same
# machine load.
#   bench/config_ini_open.sh [-n RUNS] [-s N,N,...] CADHOST...   (default 3 runs, 10000,40000,80000)
set -euo pipefail
runs=3 sizes=10000,40000,80000
while getopts "n:s:" o; do
    case $o in n) runs=$OPTARG ;; s) sizes=$OPTARG ;; *) exit 2 ;; esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] [-s N,N,...] CADHOST..." >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/cpu_time.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" CADHOST_REGISTRY="$dir/registry.reg"
: > "$dir/quit.scr"
IFS=, read -ra counts <<< "$sizes"
for n in 0 "${counts[@]}"; do
    mkdir -p "$dir/$n"
    cp "$top/samples/site.dxf" "$dir/$n/"
    [ "$n" = 0 ] || awk -v n="$n" 'BEGIN { for (i = 0; i < n; ++i) printf "[s%d]\nk=1\n", i }' > "$dir/$n/config.ini"
done
echo "drawing: samples/site.dxf; $(uptime | sed 's/.*load/load/')"
declare -A times
for ((r = 0; r < runs; ++r)); do
    for prog in "$@"; do
        for n in 0 "${counts[@]}"; do
            s=$(cpu_seconds "$prog" --load insolar "$dir/$n/site.dxf" --script "$dir/quit.scr")
            times[$prog,$n]+="$s "
        done
    done
done
# configparser's reading of each file, timed inside Python (its start-up left out).
declare -A peer
for n in "${counts[@]}"; do
    peer[$n]=$(/usr/bin/python3 -c 'import configparser, sys, time
t = time.perf_counter()
configparser.ConfigParser(strict=False, interpolation=None).read(sys.argv[1])
print("%.2f s" % (time.perf_counter() - t))' "$dir/$n/config.ini" 2>/dev/null || echo -)
done
for prog in "$@"; do
    echo "$prog"
    own=$(echo "${times[$prog,0]}" | median)
    printf '  no config.ini        %7.2f s\n' "$own"
    for n in "${counts[@]}"; do
        t=$(echo "${times[$prog,$n]}" | median)
        awk -v n="$n" -v t="$t" -v own="$own" -v size="$(stat -c %s "$dir/$n/config.ini")" 'BEGIN {
            printf "  %7d sections %4.1f MB %7.2f s  adds %.2f x the drawing'"'"'s own time",
                   n, size / 1e6, t, (own > 0 ? (t - own) / own : 0) }'
        echo "  (configparser ${peer[$n]})"
    done
done
echo "$(uptime | sed 's/.*load/load/')"
