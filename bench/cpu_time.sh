# Sourced by the bench scripts that time whole cadhost runs. They count CPU time, user and system,
# which waits for a busy machine less than elapsed time does, and take the median of the runs.

# cpu_seconds CMD...: runs CMD, its output dropped, and prints its user plus system seconds.
cpu_seconds() {
    local err
    err=$(mktemp)
    /usr/bin/time -f "%U %S" "$@" > /dev/null 2> "$err" || true
    tail -n 1 "$err" | awk '{print $1 + $2}'
    rm -f "$err"
}

# median: the median of the numbers on standard input, separated by blanks or lines.
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
