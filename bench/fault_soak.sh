#!/usr/bin/env bash
# A long run of the daemon with faults between the robot's commands: N
# commands (2000 by default) of ping, pattern, scramble and scan and solve
# from the stand-in robot, and among them the daemon's own result left under
# a scan command, kills (SIGKILL) after an answer and during a command, a
# malformed pattern and a scan cut short (each answered 9 before the daemon
# ends), scans that show no cube (answered 7), a huge command file. Every
# start after a kill or an end must answer.
# Counts the answers that were not the expected ones, 3 among them where a 3
# is false, and prints the resident memory and open descriptors of the
# daemon every 250 commands.
#
#   bench/fault_soak.sh BUILD_DIR [N]
set -euo pipefail

. "$(dirname "$0")/../cmake/script_util.sh"
script_help "usage: bench/fault_soak.sh BUILD_DIR [N]

Runs BUILD_DIR's daemon through N commands (1..1000000, default 2000) with faults
among them (kills, malformed input, scans that show no cube, a huge command
file); counts the answers that were not the expected ones and prints the
daemon's memory and descriptors every 250 commands; progress on standard error.
example: bench/fault_soak.sh build 500" "$@"
[ $# -ge 1 ] && [ $# -le 2 ] || script_fail 2 "BUILD_DIR and at most N"
n=${2:-2000}
need_dir BUILD_DIR "$1"
need_built "$1" host/tqxsolver robot/tqxrobot
need_number N "$n" 1 1000000
. "$(dirname "$0")/soak_setup.sh"
soak_setup "$1" tqx-fsoak

starts=0
start() {
    (cd "$dir" && exec "./$name" fg >>"$dir/out.log" 2>>"$dir/err.log") &
    pid=$!
    disown "$pid"
    starts=$((starts + 1))
}

# The odd value in the command file, once there (at most 60 s); 0 for none.
wait_odd() {
    local v
    for _ in $(seq 6000); do
        v=$(head -c 16 "$dir/tqxcmd.rtf" 2>/dev/null | tr -d '\r' || true)
        if [[ "$v" =~ ^-?[0-9]+$ ]] && [ $((v & 1)) -eq 1 ]; then
            echo "$v"
            return
        fi
        sleep 0.01
    done
    echo 0
}

# The robot's side of a command written by hand: data, then the command.
send_raw() {
    printf '%s\r' "$1" >"$dir/cmd.tmp"
    mv "$dir/cmd.tmp" "$dir/tqxcmd.rtf"
}

# True while the daemon runs (a killed one stays a zombie until reaped).
alive() {
    [ -r "/proc/$pid/stat" ] && ! awk '{ sub(/^.*\) /, ""); exit $1 != "Z" }' "/proc/$pid/stat" 2>/dev/null
}

# Waits (at most 5 s) for the daemon to end, then starts a new one.
restart() {
    for _ in $(seq 500); do alive || break; sleep 0.01; done
    start
}

rss_min=""
rss_max=0
fds_max=0
figures() {
    local rss fds
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    fds=$(ls "/proc/$pid/fd" | wc -l)
    [ -z "$rss_min" ] || [ "$rss" -lt "$rss_min" ] && rss_min=$rss
    [ "$rss" -gt "$rss_max" ] && rss_max=$rss
    [ "$fds" -gt "$fds_max" ] && fds_max=$fds
    echo "$1: daemon $pid, resident $rss kB, open descriptors $fds"
}

start
"$robot" -t 60 "$dir" ping >/dev/null
figures "after the first ping"
t0=$(date +%s)
sent=1
bad=0
false3=0
faults=0
expect() { # what was expected, what came, what it was
    if [ "$1" != "$2" ]; then
        bad=$((bad + 1))
        [ "$2" = 3 ] && false3=$((false3 + 1))
        echo "command $sent ($3): expected $1, got $2" >&2
    fi
}
progress_start "$n" commands
while [ "$sent" -lt "$n" ]; do
    progress_step "$sent"
    case $((sent % 20)) in
        0 | 1 | 2 | 3 | 4 | 5) "$robot" -t 30 "$dir" ping >/dev/null || expect 1 x ping ;;
        6) "$robot" -t 30 "$dir" pattern "R U R' U'" >/dev/null || expect 1 x pattern ;;
        7) "$robot" -t 30 "$dir" pattern "" >/dev/null || expect 1 x "pattern clear" ;;
        8 | 9) "$robot" -t 30 "$dir" scramble >/dev/null || expect 3 x scramble ;;
        10 | 11) "$robot" -t 30 "$dir" scan --seed "$sent" >/dev/null || expect 3 x scan ;;
        12)
            # A scan that shows no cube: a sensor stuck near one value,
            # garbage up to 10^7, negated readings. A scan error, never a 3.
            case $((sent / 20 % 3)) in
                0) for i in $(seq 162); do [ "$i" = 100 ] && printf '6\r' || printf '5\r'; done ;;
                1) for i in $(seq 162); do printf '%d\r' $(((RANDOM * 32768 + RANDOM) % 10000000)); done ;;
                *) for i in $(seq 162); do printf '%d\r' $((-(RANDOM % 700))); done ;;
            esac >"$dir/tqxdat.rtf"
            send_raw 6
            faults=$((faults + 1))
            expect 7 "$(wait_odd)" "a scan with no cube"
            ;;
        13)
            # A scan answered, then the daemon killed: the next start leaves
            # the answer, and the move list, for the robot.
            "$robot" -t 30 "$dir" scan --seed "$sent" >/dev/null || expect 3 x scan
            kill -KILL "$pid"
            faults=$((faults + 1))
            restart
            expect 3 "$(wait_odd)" "answer after a kill"
            ;;
        14)
            # The daemon's own move list under a scan command, as a kill
            # between the result and the answer leaves it: never a 3.
            "$robot" -t 30 "$dir" scramble >/dev/null || expect 3 x scramble
            send_raw 6
            faults=$((faults + 1))
            expect 7 "$(wait_odd)" "own move list as a scan"
            ;;
        15)
            # Killed during a command, then started on what it left.
            send_raw 4
            sleep 0.$((RANDOM % 3))
            kill -KILL "$pid"
            faults=$((faults + 1))
            restart
            expect 3 "$(wait_odd)" "scramble after a kill"
            ;;
        16)
            printf '1\r0\r9\r' >"$dir/tqxdat.rtf"
            send_raw 8
            faults=$((faults + 1))
            expect 9 "$(wait_odd)" "malformed pattern"
            restart
            ;;
        17)
            printf '1\r2\r3\r' >"$dir/tqxdat.rtf"
            send_raw 6
            faults=$((faults + 1))
            expect 9 "$(wait_odd)" "scan cut short"
            restart
            ;;
        18)
            printf '3\r1\r1\r1\r4\r2\r1\r5\r-1\r0\r' >"$dir/tqxdat.rtf"
            send_raw 6
            faults=$((faults + 1))
            expect 7 "$(wait_odd)" "a short move list as a scan"
            ;;
        19)
            # A huge command file: idle, and the next command is served.
            { printf 1; head -c 1000000 /dev/zero | tr '\0' 0; } >"$dir/cmd.tmp"
            mv "$dir/cmd.tmp" "$dir/tqxcmd.rtf"
            faults=$((faults + 1))
            sleep 0.2
            "$robot" -t 30 "$dir" ping >/dev/null || expect 1 x "ping after a huge file"
            ;;
    esac
    sent=$((sent + 1))
    [ $((sent % 250)) -eq 0 ] && figures "after $sent commands"
done
[ $((sent % 250)) -eq 0 ] || figures "after $sent commands"
echo "commands: $sent in $(($(date +%s) - t0)) s, faults among them: $faults, daemon starts: $starts"
echo "unexpected answers: $bad, of which a false 3: $false3"
echo "resident memory over the samples: $rss_min..$rss_max kB, open descriptors at most $fds_max"
echo "error log lines: $(wc -l <"$dir/err.log") (one per malformed pattern and cut scan: $(grep -c '^ERROR' "$dir/err.log"))"
