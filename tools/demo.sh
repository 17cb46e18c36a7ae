#!/usr/bin/env bash
# Runs the solver against the stand-in robot: copies the built daemon into
# ./run/, starts it there (it detaches and logs beside itself), pings it, sets
# a pattern, pings again, shows the logs and stops the daemon.
# Usage: tools/demo.sh BUILD_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
run="$root/run"
daemon="$run/tqxsolver"
robot="$build/tools/tqxrobot"
for f in "$build/host/tqxsolver" "$robot"; do
    [ -x "$f" ] || { echo "demo: $f not built" >&2; exit 1; }
done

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
echo "== setting a pattern"
"$robot" -t 10 "$run" pattern "R U R' U'"
echo "== ping"
"$robot" -t 10 "$run" ping

echo "== tqx_out.rtf"
cat "$run/tqx_out.rtf"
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
