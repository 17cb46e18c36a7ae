#!/usr/bin/env bash
# A long run of the daemon: N commands (2000 by default) from the stand-in
# robot, in rounds of ping, pattern, scramble and scan and solve, beside a
# "./lms2012" stand-in in its directory whose priority each solve changes. Prints
# the daemon's resident memory and open descriptors after its first ping and
# after the last command: a leak of either grows with the commands.
#
#   bench/soak.sh BUILD_DIR [N]
set -euo pipefail

. "$(dirname "$0")/../cmake/script_util.sh"
script_help "usage: bench/soak.sh BUILD_DIR [N]

Runs BUILD_DIR's daemon through N commands (1..1000000, default 2000) from the
stand-in robot, in rounds of ping, pattern, scramble and scan and solve, beside a
./lms2012 stand-in, and prints its resident memory and open descriptors after
the first ping and every 500 commands; progress on standard error.
example: bench/soak.sh build 500" "$@"
[ $# -ge 1 ] && [ $# -le 2 ] || script_fail 2 "BUILD_DIR and at most N"
n=${2:-2000}
need_dir BUILD_DIR "$1"
need_built "$1" host/tqxsolver robot/tqxrobot
need_number N "$n" 1 1000000
. "$(dirname "$0")/soak_setup.sh"
soak_setup "$1" tqx-soak
(cd "$dir" && exec "./$name" fg >"$dir/out.log" 2>"$dir/err.log") &
pid=$!
disown "$pid"

figures() {
    local rss fds
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    fds=$(ls "/proc/$pid/fd" | wc -l)
    echo "$1: resident $rss kB, open descriptors $fds"
}

"$robot" -t 60 "$dir" ping >/dev/null
figures "after the first ping"
t0=$(date +%s)
sent=1
fails=0
progress_start "$n" commands
while [ "$sent" -lt "$n" ]; do
    progress_step "$sent"
    case $((sent % 5)) in
        0) "$robot" -t 30 "$dir" ping >/dev/null || fails=$((fails + 1)) ;;
        1) "$robot" -t 30 "$dir" pattern "R U R' U'" >/dev/null || fails=$((fails + 1)) ;;
        2) "$robot" -t 30 "$dir" pattern "" >/dev/null || fails=$((fails + 1)) ;;
        3) "$robot" -t 30 "$dir" scramble >/dev/null || fails=$((fails + 1)) ;;
        4) "$robot" -t 30 "$dir" scan --seed "$sent" >/dev/null || fails=$((fails + 1)) ;;
    esac
    sent=$((sent + 1))
    [ $((sent % 500)) -eq 0 ] && figures "after $sent commands"
done
[ $((sent % 500)) -eq 0 ] || figures "after $sent commands"
echo "commands: $sent in $(( $(date +%s) - t0 )) s, unexpected answers: $fails"
echo "VM's nice value at the end: $(awk '{ sub(/^.*\) /, ""); print $17 }' "/proc/$vm/stat")"
echo "log lines: $(wc -l <"$dir/out.log"), error log: $(wc -c <"$dir/err.log") bytes"
echo "\"PID\" lines in the log: $(grep -c "^PID " "$dir/out.log")"
