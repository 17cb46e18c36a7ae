#!/usr/bin/env bash
# Many cubes through real daemons and the stand-in robot, each scanned up to
# three times (the robot tilts the cube and rescans after a response 7), and
# counts what matters to a robot that waits for its answer: daemons that died,
# scans that got no answer, and "Solved" answers whose moves do not solve the
# cube. Each of the -j workers runs its own copy of the daemon in a directory
# of its own below OUT and takes cubes (seeds) first+w, first+w+j, ...; a
# daemon that died is counted, started again, and the next cube goes on.
# Needs root for the daemons' PID namespaces (see start_daemon).
# With --rescan resend the first scan's file goes again as it is, untilted,
# up to twice (a robot program that resends its buffer); the moves of such a
# cube are not checked.
# Usage: robot/rescan_figures.sh [-n CUBES] [-j WORKERS] [-s FIRST_SEED]
#            [--noise N] [--rescan same|fresh|near|resend] [-o OUT] BUILD_DIR
# Prints one summary line; OUT/wN/cubes.txt holds one line per cube (seed,
# scans sent, responses in order, result; tab-separated), OUT/wN/ the
# daemon's logs, and how each daemon ended in OUT/wN/ended.txt (by itself,
# with its status, or stopped after the last cube).
set -euo pipefail

. "$(dirname "$0")/../cmake/script_util.sh"
synopsis="usage: robot/rescan_figures.sh [-n CUBES] [-j WORKERS] [-s FIRST_SEED] [--noise N]
           [--rescan same|fresh|near|resend] [-o OUT] BUILD_DIR"
script_help "$synopsis
  -n CUBES     cubes, seeds FIRST_SEED.. (1..10000000, default 2000)
  -j WORKERS   daemons at once (1..64, default 4)
  -s SEED      the first seed (0..1000000000, default 1)
  --noise N    sensor noise 0..3 (default 3)
  --rescan K   a rescan's readings: same (default), fresh, near, or resend the
               first scan's file as it is
  -o OUT       the workers' folders (default a new one under /tmp)

Runs the cubes through real daemons (each in a PID namespace of its own: needs
root) and the stand-in robot, and prints one summary line; OUT/wN/cubes.txt
has a line per cube, OUT/wN/ended.txt how each daemon ended. Progress on
standard error.
example: robot/rescan_figures.sh -n 200 -j 4 build" "$@"
bad_usage() { script_fail 2 "$1"; }

n=2000 jobs=4 first=1 noise=3 rescan=same out=""
while [ $# -gt 1 ]; do
    case $1 in
    -n) n=$2 ;;
    -j) jobs=$2 ;;
    -s) first=$2 ;;
    --noise) noise=$2 ;;
    --rescan) rescan=$2 ;;
    -o) out=$2 ;;
    *) bad_usage "unknown option $1" ;;
    esac
    shift 2
done
[ $# -eq 1 ] || bad_usage "one BUILD_DIR needed, after the options"
need_number -n "$n" 1 10000000
need_number -j "$jobs" 1 64
need_number -s "$first" 0 1000000000
need_number --noise "$noise" 0 3
case $rescan in same | fresh | near | resend) ;; *) bad_usage "bad --rescan $rescan: same, fresh, near or resend" ;; esac
need_dir BUILD_DIR "$1"
build=$(cd "$1" && pwd)
need_built "$build" host/tqxsolver robot/tqxrobot
[ -n "$out" ] || out=$(mktemp -d /tmp/tqx-figures.XXXXXX)
[ ! -e "$out" ] || [ -d "$out" ] || bad_usage "-o $out: not a directory"
mkdir -p "$out"
out=$(cd "$out" && pwd)
robot="$build/robot/tqxrobot"

# Each daemon runs in a PID namespace of its own (unshare, as root), so that
# neither it nor its "ps" sees any other process: it stops no other copy and
# finds no ./lms2012 to renice (another daemon's or a test's stand-in). Its
# copy is named tqxfigure, so that a daemon started elsewhere as
# ./tqxsolver, which stops every copy it lists, passes it over. It stays in
# the foreground (one argument), in its directory, logging to the files a
# detached daemon writes; bash waits for it there and notes how it ended. The PID of unshare, which lives as long as the daemon, is in
# DIR/daemon.pid; killing it (SIGKILL) kills the namespace.
start_daemon() {
    local dir=$1
    (cd "$dir" && exec unshare --pid --fork --mount-proc --kill-child \
        bash -c './tqxfigure fg; echo "ended with status $?" >>ended.txt' \
        >tqx_out.rtf 2>tqx_err.rtf </dev/null) &
    echo $! >"$dir/daemon.pid"
    "$robot" -t 60 "$dir" ping >/dev/null
}

daemon_alive() {
    kill -0 "$(cat "$1/daemon.pid")" 2>/dev/null
}

stop_daemon() {
    local pid
    pid=$(cat "$1/daemon.pid" 2>/dev/null) || return 0
    # unshare ignores SIGTERM while it waits; its reaping is not news.
    if daemon_alive "$1"; then
        { kill -KILL "$pid" && wait "$pid"; } 2>/dev/null || true
        echo "stopped by rescan_figures after its last cube" >>"$1/ended.txt"
    fi
    rm -f "$1/daemon.pid"
}

# Sends the scan saved in DIR/scan.txt again as it is, as command 6 (the
# data file first, then the command); prints the response, or nothing when
# none came within 30 s.
resend() {
    local dir=$1 v i
    cp "$dir/scan.txt" "$dir/tqxdat.rtf"
    printf '6\r' >"$dir/tqxcmd.rtf"
    for ((i = 0; i < 600; i++)); do
        v=$(tr -d '\r\n ' <"$dir/tqxcmd.rtf" 2>/dev/null || true)
        if [[ $v =~ ^[0-9]+$ ]] && ((v % 2 == 1)); then
            echo "$v"
            return
        fi
        sleep 0.05
    done
}

# One worker: its daemon, its cubes, one line per cube.
worker() {
    local w=$1 dir="$out/w$1" seed log rsp result scans answered r k
    mkdir -p "$dir"
    cp "$build/host/tqxsolver" "$dir/tqxfigure"
    rm -f "$dir/tqxcmd.rtf" "$dir/tqxdat.rtf" "$dir/cubes.txt" "$dir/ended.txt"
    start_daemon "$dir"
    for ((seed = first + w; seed < first + n; seed += jobs)); do
        if [ "$rescan" = resend ]; then
            log=$("$robot" -t 30 "$dir" scan --seed "$seed" --noise "$noise" --rescans 0 \
                --save "$dir/scan.txt" 2>&1 || true)
        else
            log=$("$robot" -t 30 "$dir" scan --seed "$seed" --noise "$noise" --rescan "$rescan" --rescans 2 2>&1 || true)
        fi
        rsp=$(sed -n 's/^response: \([0-9]*\).*/\1/p' <<<"$log" | tr '\n' ' ')
        result=$(sed -n 's/^result: //p' <<<"$log")
        scans=$(grep -c '^sent: 6' <<<"$log" || true)
        answered=yes
        grep -q 'no response from the solver' <<<"$log" && answered=no
        if [ "$rescan" = resend ] && [ "$rsp" = "7 " ]; then
            # The robot cannot check moves it did not ask for.
            result="not checked"
            for k in 1 2; do
                r=$(resend "$dir")
                scans=$((scans + 1))
                [ -n "$r" ] || { answered=no; break; }
                rsp="$rsp$r "
                [ "$r" = 7 ] || break
            done
        fi
        if [ $answered = no ]; then
            result="no answer"
            if ! daemon_alive "$dir"; then
                result="no answer, daemon died"
                cp "$dir/tqx_err.rtf" "$dir/death-$seed.err" 2>/dev/null || true
                wait "$(cat "$dir/daemon.pid")" || true
                start_daemon "$dir"
            fi
        fi
        printf '%s\t%s\t%s\t%s\n' "$seed" "$scans" "${rsp% }" "${result:-none}" >>"$dir/cubes.txt"
    done
    stop_daemon "$dir"
}

trap 'for ((w = 0; w < jobs; w++)); do stop_daemon "$out/w$w"; done' EXIT
for ((w = 0; w < jobs; w++)); do
    worker "$w" &
done
progress_start "$n" cubes
while [ -n "$(jobs -rp)" ]; do
    progress_step "$(cat "$out"/w*/cubes.txt 2>/dev/null | wc -l)"
    sleep 1
done
wait
trap - EXIT

cat "$out"/w*/cubes.txt | awk -F'\t' -v out="$out" -v noise="$noise" -v rescan="$rescan" '
{
    cubes++
    scans += $2
    k = split($3, r, " "); answered += k
    last = r[k]
    if ($4 ~ /daemon died/) deaths++
    if ($4 ~ /no answer/) lost++
    if ($4 == "not checked") unchecked++
    if (last == 3 && $4 == "not solved") wrong++
    if (last == 3 && $4 == "solved") solved++
    if (last == 3) three++
    if (last == 5) five++
    if (last == 7) seven++
}
END {
    printf "%d cubes at noise %d, rescans %s: %d scans sent, %d answered; %d daemon deaths, %d cubes with a scan not answered; " \
        "last answer 3: %d (solved %d, wrong \"Solved\" %d), 5: %d, 7: %d; moves not checked: %d  [%s]\n",
        cubes, noise, rescan, scans, answered, deaths, lost, three, solved, wrong, five, seven, unchecked + 0, out
}'
