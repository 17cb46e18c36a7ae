#!/usr/bin/env bash
# Runs the solver against the stand-in robot: copies the built daemon into
# ./run/, starts it there (it detaches and logs beside itself), plays rounds
# of scramble, scan and solve, one scan to a pattern, writes the page of that
# last scan (tqxscan) into ./run/, shows the end of the log and stops the
# daemon. Every wait is bounded.
# Usage: robot/demo.sh BUILD_DIR   (TQX_DEMO_ROUNDS: number of rounds, 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/cmake/script_util.sh"
script_help "usage: robot/demo.sh BUILD_DIR

Copies BUILD_DIR's daemon into run/ of the repository, starts it there, plays
TQX_DEMO_ROUNDS rounds (1..100, default 5) of scramble, scan and solve with the
stand-in robot and one scan to a pattern, prints a summary and the end of the
log, writes run/last-scan.html (the page of the last scan) and stops the daemon.
Exit status 0 when every round was solved and the pattern reached.
example: robot/demo.sh build" "$@"
[ $# -eq 1 ] || script_fail 2 "one BUILD_DIR needed"
need_dir BUILD_DIR "$1"
build=$(cd "$1" && pwd)
run="$root/run"
daemon="$run/tqxsolver"
robot="$build/robot/tqxrobot"
scanview="$build/scanview/tqxscan"
need_built "$build" host/tqxsolver robot/tqxrobot scanview/tqxscan

mkdir -p "$run"
# A daemon left from an earlier run is replaced by the new copy itself.
cp "$build/host/tqxsolver" "$daemon.tmp"
mv -f "$daemon.tmp" "$daemon"
rm -f "$run/tqxcmd.rtf" "$run/tqxdat.rtf"

stop_daemon() {
    local pid
    # The daemon lists under the exact path it was started with.
    for pid in $(pgrep -x -f "$daemon" || true); do
        kill -HUP "$pid" 2>/dev/null || true
    done
}
trap stop_daemon EXIT

echo "== starting $daemon"
"$daemon"

echo "== waiting for the solver to answer ping"
"$robot" -t 30 "$run" ping

# Rounds of scramble, scan and solve: command 4 gives a scramble, the robot
# turns a solved cube by it, scans that cube with its sensor model, sends 6 and
# checks that the moves it gets back solve it. After a scan error it tilts the
# cube and scans again, up to twice, as the robot does.
rounds=${TQX_DEMO_ROUNDS:-5}
need_number TQX_DEMO_ROUNDS "$rounds" 1 100
solved=0
total_moves=0
total_ms=0
rescans=0
for round in $(seq "$rounds"); do
    echo "== round $round of $rounds: scramble"
    out=$("$robot" -t 15 "$run" scramble) || { echo "$out"; echo "demo: scramble failed" >&2; exit 1; }
    scramble=$(sed -n 's/^scramble: //p' <<<"$out")
    echo "$out" | grep -v '^time:'
    echo "== round $round of $rounds: scan and solve (sensor seed $round)"
    if out=$("$robot" -t 15 "$run" scan --scramble "$scramble" --seed "$round" --rescans 2); then
        solved=$((solved + 1))
    fi
    echo "$out"
    moves=$(sed -n 's/^moves: //p' <<<"$out")
    # One time line per scan sent.
    ms=$(sed -n 's/^time: \([0-9]*\) ms$/\1/p' <<<"$out" | awk '{ s += $1 } END { print s + 0 }')
    rescans=$((rescans + $(grep -c '^rescan ' <<<"$out" || true)))
    total_moves=$((total_moves + ${moves:-0}))
    total_ms=$((total_ms + ${ms:-0}))
done

echo "== a pattern: the scanned cube ends in the state these moves make"
"$robot" -t 10 "$run" pattern "R U R' U'"
pattern_ok=no
if "$robot" -t 15 "$run" scan --seed 99 --pattern "R U R' U'" --rescans 2 --save "$run/last-scan.txt"; then
    pattern_ok=yes
fi
"$robot" -t 10 "$run" pattern ""

echo "== summary: $solved of $rounds scrambles solved, $total_moves moves, $total_ms ms in all" \
    "(average $((total_moves / rounds)) moves, $((total_ms / rounds)) ms), $rescans rescans;" \
    "pattern reached: $pattern_ok"

echo "== the page of the last scan (open it in a browser)"
"$scanview" -o "$run" "$run/last-scan.txt"

echo "== tqx_out.rtf (last 40 lines)"
tail -n 40 "$run/tqx_out.rtf"
echo "== tqx_err.rtf"
cat "$run/tqx_err.rtf"

stop_daemon
trap - EXIT
# Bounded wait for it to go.
for _ in $(seq 50); do
    pgrep -x -f "$daemon" >/dev/null || break
    sleep 0.1
done
if pgrep -x -f "$daemon" >/dev/null; then
    echo "demo: the daemon did not stop" >&2
    exit 1
fi
echo "== stopped"
[ "$solved" -eq "$rounds" ] && [ "$pattern_ok" = yes ]
