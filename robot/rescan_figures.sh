#!/usr/bin/env bash
# Many cubes through real daemons and the stand-in robot, each scanned up to
# three times (the robot tilts the cube and rescans after a response 7), and
# counts what matters to a robot that waits for its answer: daemons that died,
# scans that got no answer, and "Solved" answers whose moves do not solve the
# cube. Each of the -j workers runs its own copy of the daemon in a directory
# of its own below OUT and takes cubes (seeds) first+w, first+w+j, ...; a
# daemon that died is counted, started again, and the next cube goes on.
# Usage: robot/rescan_figures.sh [-n CUBES] [-j WORKERS] [-s FIRST_SEED]
#            [--noise N] [--rescan same|fresh|near] [-o OUT] BUILD_DIR
# Prints one summary line; OUT/wN/cubes.txt holds one line per cube
# (seed, responses in order, result), OUT/wN/ the daemon's logs.
set -euo pipefail

usage() {
    echo "usage: $0 [-n CUBES] [-j WORKERS] [-s FIRST_SEED] [--noise N] [--rescan same|fresh|near] [-o OUT] BUILD_DIR" >&2
    exit 2
}

n=2000 jobs=4 first=1 noise=3 rescan=same out=""
while [ $# -gt 1 ]; do
    case $1 in
    -n) n=$2 ;;
    -j) jobs=$2 ;;
    -s) first=$2 ;;
    --noise) noise=$2 ;;
    --rescan) rescan=$2 ;;
    -o) out=$2 ;;
    *) usage ;;
    esac
    shift 2
done
[ $# -eq 1 ] || usage
build=$(cd "$1" && pwd)
for f in "$build/host/tqxsolver" "$build/robot/tqxrobot"; do
    [ -x "$f" ] || { echo "rescan_figures: $f not built" >&2; exit 1; }
done
[ -n "$out" ] || out=$(mktemp -d /tmp/tqx-figures.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)
robot="$build/robot/tqxrobot"

# The PIDs of the daemon started as $1 (it lists under that exact path).
daemon_pids() {
    pgrep -x -f "$1" || true
}

start_daemon() {
    local dir=$1
    "$dir/tqxsolver"
    "$robot" -t 60 "$dir" ping >/dev/null
}

stop_daemon() {
    local pid
    for pid in $(daemon_pids "$1/tqxsolver"); do
        kill -HUP "$pid" 2>/dev/null || true
    done
}

# One worker: its daemon, its cubes, one line per cube.
worker() {
    local w=$1 dir="$out/w$1" seed log rsp result
    mkdir -p "$dir"
    cp "$build/host/tqxsolver" "$dir/tqxsolver"
    rm -f "$dir/tqxcmd.rtf" "$dir/tqxdat.rtf" "$dir/cubes.txt"
    start_daemon "$dir"
    for ((seed = first + w; seed < first + n; seed += jobs)); do
        log=$("$robot" -t 30 "$dir" scan --seed "$seed" --noise "$noise" --rescan "$rescan" --rescans 2 2>&1 || true)
        rsp=$(sed -n 's/^response: \([0-9]*\).*/\1/p' <<<"$log" | tr '\n' ' ')
        result=$(sed -n 's/^result: //p' <<<"$log")
        if grep -q 'no response from the solver' <<<"$log"; then
            result="no answer"
            if [ -z "$(daemon_pids "$dir/tqxsolver")" ]; then
                result="no answer, daemon died"
                cp "$dir/tqx_err.rtf" "$dir/death-$seed.err" 2>/dev/null || true
                start_daemon "$dir"
            fi
        fi
        echo "$seed | $(grep -c '^sent: 6' <<<"$log") scans | ${rsp}| ${result:-none}" >>"$dir/cubes.txt"
    done
    stop_daemon "$dir"
}

trap 'for ((w = 0; w < jobs; w++)); do stop_daemon "$out/w$w"; done' EXIT
for ((w = 0; w < jobs; w++)); do
    worker "$w" &
done
wait
trap - EXIT

cat "$out"/w*/cubes.txt | awk -F' [|] ' -v out="$out" -v noise="$noise" -v rescan="$rescan" '
{
    cubes++
    split($2, s, " "); scans += s[1]
    k = split($3, r, " "); answered += k
    last = r[k]
    if ($4 ~ /daemon died/) deaths++
    if ($4 ~ /no answer/) lost++
    if (last == 3 && $4 == "not solved") wrong++
    if (last == 3 && $4 == "solved") solved++
    if (last == 5) five++
    if (last == 7) seven++
}
END {
    printf "%d cubes at noise %d, rescans %s: %d scans sent, %d answered; %d daemon deaths, %d cubes with a scan not answered; " \
        "last answer 3: %d (solved %d, wrong \"Solved\" %d), 5: %d, 7: %d  [%s]\n",
        cubes, noise, rescan, scans, answered, deaths, lost, solved + wrong, solved, wrong, five, seven, out
}'
