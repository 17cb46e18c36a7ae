#!/usr/bin/env bash
# One round of the brick's daemon under the emulator, as the robot program runs
# it: a copy in its own directory, started there as ./NAME without arguments,
# so it detaches and logs beside itself; then the stand-in robot's commands:
# ping, scramble, scan and solve.
#
#   round.sh [--strace CHECKED_LIST] EMULATOR DAEMON ROBOT
#
# EMULATOR is the emulator's command ("qemu-arm -cpu arm926 -r 2.6.33"); the
# robot runs under it too. With --strace the daemon's system calls are logged
# and every call must be listed in CHECKED_LIST (docs/brick-syscalls.md).
# Prints the start-up time and the daemon's peak memory; exit status 0 when
# every step gave the expected answer.
set -euo pipefail

checked=""
if [ "${1:-}" = "--strace" ]; then
    checked=$2
    shift 2
fi
[ $# -eq 3 ] || { echo "usage: $0 [--strace CHECKED_LIST] EMULATOR DAEMON ROBOT" >&2; exit 2; }
read -r -a emu <<<"$1"
daemon=$2
robot=$3

dir=$(mktemp -d "${TMPDIR:-/tmp}/tqx-brick-XXXXXX")
# A command word of its own: a newer copy stops every process listed under
# the same word, and other rounds or tests may run at the same time.
name=tqxb$$
cp "$daemon" "$dir/$name"
pid=""

fail() {
    echo "brick round: $*" >&2
    for f in tqx_out.rtf tqx_err.rtf; do
        [ -f "$dir/$f" ] && { echo "== $f" >&2; tail -n 20 "$dir/$f" >&2; }
    done
    exit 1
}
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -HUP "$pid" 2>/dev/null || true
        sleep 0.2
        kill -KILL "$pid" 2>/dev/null || true
    fi
    [ -n "${old:-}" ] && kill -KILL "$old" 2>/dev/null || true
    [ -n "${vm:-}" ] && kill -KILL "$vm" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

# PID of the process listed under ./NAME (the emulator's argv[0] is set to it).
daemon_pid() {
    ps -e -o pid=,args= | awk -v n="./$name" '$2 == n { print $1 }' | tail -n 1
}

# Peak resident memory (VmHWM, kB) of the emulator running the daemon.
peak_kb() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo "?"
}

robot_cmd() {
    "${emu[@]}" "$robot" "$@"
}

# The daemon closes every descriptor above 2 when it detaches, the
# emulator's own log among them: the calls are logged on standard error, the
# starter's until the daemon takes tqx_err.rtf for it, then that file.
strace_opts=()
if [ -n "$checked" ]; then
    strace_opts=(-strace)
fi

# The brick's VM, so the priority changes happen: a "./lms2012" in the
# daemon's directory, the one it serves when no VM started it. Other tests run
# their own "./lms2012" and daemons at the same time, each VM in its own
# daemon's directory; a "ps" first on PATH lists this VM and no other.
(cd "$dir" && exec -a ./lms2012 sleep 600) &
vm=$!
disown "$vm"
export TQX_REAL_PS TQX_VM="$vm"
TQX_REAL_PS=$(command -v ps)
mkdir "$dir/bin"
cat >"$dir/bin/ps" <<'END_PS'
#!/bin/sh
"$TQX_REAL_PS" "$@" | awk -v vm="$TQX_VM" 'index($0, " ./lms2012") && $1 != vm { next } { print }'
END_PS
chmod +x "$dir/bin/ps"
export PATH="$dir/bin:$PATH"

# Starts a copy as the robot program does; its detached child is then listed.
start_copy() {
    (
        cd "$dir"
        exec -a "./$name" "${emu[@]}" "$@" -0 "./$name" "./$name"
    ) || fail "the starting process did not exit with 0"
}

# Waits below are bounded at 30 s: only a hang reaches that, also on a
# loaded machine.
old=""
if [ -n "$checked" ]; then
    # A running copy for the logged one to stop, so that path is logged too.
    start_copy
    for _ in $(seq 300); do
        old=$(daemon_pid)
        [ -n "$old" ] && break
        sleep 0.1
    done
    [ -n "$old" ] || fail "no detached process listed as ./$name"
fi

t0=$(date +%s%N)
start_copy "${strace_opts[@]}" 2>"$dir/strace0.log"
for _ in $(seq 300); do
    pid=$(daemon_pid)
    [ -n "$pid" ] && [ "$pid" != "$old" ] && break
    pid=""
    sleep 0.1
done
[ -n "$pid" ] || fail "no detached process listed as ./$name"

out=$(robot_cmd -t 120 "$dir" ping) || fail "no answer to ping: $out"
t1=$(date +%s%N)
echo "start-up until the first ping is answered: $(( (t1 - t0) / 1000000 )) ms"
echo "peak resident memory after start-up (emulator process VmHWM): $(peak_kb) kB"

# Scramble, then a scan of a random cube (the sensor model's readings); the
# robot turns its cube by the moves it gets and fails unless they solve it.
out=$(robot_cmd -t 120 "$dir" scramble) || fail "scramble: $out"
echo "$out" | grep -E '^(response|time)' | sed 's/^/scramble /'
out=$(robot_cmd -t 120 "$dir" scan --seed 7) || fail "scan and solve: $out"
echo "$out" | grep -E '^(response|time)' | sed 's/^/scan /'
echo "peak resident memory after scramble and scan (emulator process VmHWM): $(peak_kb) kB"

grep -q '^Torquelix' "$dir/tqx_out.rtf" || fail "no banner in tqx_out.rtf"
grep -q "^PID $vm\$" "$dir/tqx_out.rtf" || fail "the VM ./lms2012 (PID $vm) was not found"
if [ -n "$old" ]; then
    grep -q "^Stopped process: $old\$" "$dir/tqx_out.rtf" || fail "the running copy $old was not stopped"
    kill -0 "$old" 2>/dev/null && fail "the running copy $old still runs"
fi
# With the calls logged there, only lines of the daemon's own count.
grep -qvE '^[0-9]+ |^ = |^--- ' "$dir/tqx_err.rtf" && fail "errors logged"

kill -HUP "$pid"
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "daemon still running after SIGHUP"
pid=""

if [ -n "$checked" ]; then
    log="$dir/strace.log"
    cat "$dir/strace0.log" "$dir/tqx_err.rtf" >"$log"
    grep -q ' setpriority(' "$log" || fail "no system call log of the commands"
    # "PID name(args) = result" lines, and "Unknown syscall N" for calls the
    # emulator cannot name.
    calls=$( (grep -oE '^[0-9]+ [a-z_0-9]+\(' "$log" | sed -E 's/^[0-9]+ //; s/\($//'
        grep -oE 'Unknown syscall [0-9]+' "$log" | sed -E 's/Unknown syscall /syscall_/') | sort -u)
    # The checked list: table rows whose first cell is a call in backticks.
    listed=$(grep -oE '^\| `[a-z_0-9]+`' "$checked" | sed -E 's/^\| `//; s/`$//' | sort -u)
    unlisted=$(comm -23 <(echo "$calls") <(echo "$listed"))
    echo "system calls made: $(echo "$calls" | tr '\n' ' ')"
    [ -z "$unlisted" ] || fail "system calls not checked against Linux 2.6.33: $(echo "$unlisted" | tr '\n' ' ')"
fi
echo "brick round passed"
