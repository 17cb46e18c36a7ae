#!/usr/bin/env bash
# Figures of the brick build under the emulator: binary size, guest memory
# and instructions executed for start-up, a budget-0 solve, the piece
# reading of a scan, a scramble and a full scan-and-solve, with the times
# they imply on the brick's 300 MHz ARM9 at about 1.5 cycles per instruction.
#
#   tests/brick/figures.sh CROSS_BUILD_DIR [DIST_BINARY]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../cmake/script_util.sh"
script_help "usage: tests/brick/figures.sh CROSS_BUILD_DIR [DIST_BINARY]

Prints the brick build's figures under qemu-arm: the binary's size (DIST_BINARY,
e.g. dist/tqxsolver from make brick, and the unstripped daemon), its sections,
the instructions of start-up, a budget-0 solve, the piece reading, the VM
check, ten solves and whole daemon rounds, and the guest memory.
example: tests/brick/figures.sh build-brick dist/tqxsolver" "$@"
[ $# -ge 1 ] && [ $# -le 2 ] || script_fail 2 "CROSS_BUILD_DIR and at most DIST_BINARY"
need_dir CROSS_BUILD_DIR "$1"
[ -z "${2:-}" ] || need_file DIST_BINARY "$2"
build=$(cd "$1" && pwd)
need_built "$build" tests/brick/brick_figures host/tqxsolver
dist=${2:-}
emu=(qemu-arm -cpu arm926 -r 2.6.33)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-figures-XXXXXX")
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

gcc -shared -fPIC -O2 -o "$tmp/libinsn.so" "$here/insn_plugin.c"
plugin=(-plugin "$tmp/libinsn.so" -d plugin)

count_of() { grep -oE 'insns: [0-9]+' "$1" | tail -n 1 | cut -d' ' -f2; }
# Milliseconds on the brick for N instructions: N * 1.5 / 300 MHz.
brick_ms() { echo $(( $1 * 3 / 600000 )); }

figures=$build/tests/brick/brick_figures
daemon=$build/host/tqxsolver

echo "== binary"
[ -n "$dist" ] && ls -l "$dist" | awk '{ print "stripped (dist):   " $5 " bytes" }'
ls -l "$daemon" | awk '{ print "unstripped:        " $5 " bytes" }'
arm-linux-gnueabi-size "$daemon" | tail -n 1 | awk '{ print "text " $1 ", data " $2 ", bss " $3 " bytes" }'

echo "== start-up and budget-0 solves (brick_figures)"
"${emu[@]}" "${plugin[@]}" -D "$tmp/a.log" "$figures" solve0 0 >/dev/null
"${emu[@]}" "${plugin[@]}" -D "$tmp/b.log" "$figures" solve0 20
a=$(count_of "$tmp/a.log")
b=$(count_of "$tmp/b.log")
echo "start-up (tables, banalyse(5)): $a instructions, ~$(brick_ms "$a") ms on the brick"
per=$(( (b - a) / 20 ))
echo "budget-0 solve, mean of 20:      $per instructions, ~$(brick_ms "$per") ms on the brick"

echo "== the piece reading of a scan (brick_figures pieces)"
"${emu[@]}" "${plugin[@]}" -D "$tmp/p0.log" "$figures" pieces 200 3 0 >/dev/null
"${emu[@]}" "${plugin[@]}" -D "$tmp/p1.log" "$figures" pieces 200 3 1
per=$(( ($(count_of "$tmp/p1.log") - $(count_of "$tmp/p0.log")) / 200 ))
echo "read_pieces, mean of 200 scans at noise 3: $per instructions, ~$(brick_ms "$per") ms on the brick"

echo "== the VM check before each priority change (brick_figures vmcheck)"
(exec -a ./lms2012 sleep 600) &
vm=$!
"${emu[@]}" "${plugin[@]}" -D "$tmp/v0.log" "$figures" vmcheck "$vm" 0 >/dev/null
"${emu[@]}" "${plugin[@]}" -D "$tmp/v1.log" "$figures" vmcheck "$vm" 1000
kill "$vm"
v=$(( ($(count_of "$tmp/v1.log") - $(count_of "$tmp/v0.log")) / 1000 ))
echo "one check of /proc/PID/cmdline: $v instructions (the program's own; the three system calls run in the kernel)"

echo "== solve(3000) of ten random cubes (brick_figures solve)"
# Under the emulator 3000 ms of processor time covers several times the
# instructions the brick executes in 3000 ms (600 million); a search that
# stops by its length rule within those 600 million ends alike on the brick.
for seed in $(seq 1 10); do
    "${emu[@]}" "${plugin[@]}" -D "$tmp/s.log" "$figures" solve "$seed" 3000 >"$tmp/s.out"
    n=$(( $(count_of "$tmp/s.log") - a ))
    echo "seed $seed: $(cat "$tmp/s.out"), $n instructions, ~$(brick_ms "$n") ms on the brick"
done

# Guest memory: the emulated program's mappings all lie below 4 GiB of the
# emulator's address space; their resident size is what the brick would hold.
guest_kb() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { split($1, r, "-"); low = length(r[1]) <= 8 }
         /^Rss:/ { if (low) s += $2 } END { print s + 0 }' "/proc/$1/smaps" 2>/dev/null || echo 0
}

# Processor time (ms) the emulator has used so far.
cpu_ms() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print int(($12 + $13) * 1000 / hz) }' "/proc/$1/stat"
}

# One daemon run in the foreground: start-up, then the given commands, then
# command 0, which ends it through its error path (so the plugin reports).
# Prints the instruction count; peak guest memory goes to $tmp/peak.
run_daemon() {
    local d=$tmp/d$1
    shift
    mkdir -p "$d"
    cp "$daemon" "$d/tqxf$$"
    (cd "$d" && exec -a "./tqxf$$" "${emu[@]}" "${plugin[@]}" -D "$d/p.log" -0 "./tqxf$$" "./tqxf$$" fg \
        >"$d/out.log" 2>"$d/err.log") &
    pid=$!
    local peak=0 kb code
    wait_odd() {
        for _ in $(seq 1200); do
            kb=$(guest_kb "$pid")
            [ "$kb" -gt "$peak" ] && peak=$kb
            code=$(tr -d '\r\n ' <"$d/tqxcmd.rtf" 2>/dev/null || true)
            case "$code" in 1 | 3 | 5 | 7 | 9) return 0 ;; esac
            sleep 0.05
        done
        echo "figures: no response" >&2
        exit 1
    }
    printf '2\r' >"$d/tqxcmd.rtf"
    wait_odd
    echo "$peak" >"$tmp/peak_startup"
    local t0
    for c in "$@"; do
        if [ "$c" = 6 ]; then
            "${emu[@]}" "$figures" scanfile "$d/tqxdat.rtf" 7
        fi
        t0=$(cpu_ms "$pid")
        printf '%s\r' "$c" >"$d/tqxcmd.rtf"
        wait_odd
        echo $(($(cpu_ms "$pid") - t0)) >"$tmp/cpu"
        [ "$code" = 3 ] || { echo "figures: command $c answered $code" >&2; exit 1; }
    done
    printf '0\r' >"$d/tqxcmd.rtf"
    wait "$pid" || true
    pid=""
    echo "$peak" >"$tmp/peak"
    count_of "$d/p.log"
}

echo "== the daemon (foreground, commands through the files)"
s=$(run_daemon s)
echo "start-up to the first ping: $s instructions, ~$(brick_ms "$s") ms on the brick;" \
    "guest resident memory $(cat "$tmp/peak_startup") kB"
r=$(run_daemon r 4)
echo "scramble (solve(3000) of a random state): $((r - s)) instructions, ~$(brick_ms $((r - s))) ms on the brick;" \
    "peak guest resident memory $(cat "$tmp/peak") kB; emulator processor time $(cat "$tmp/cpu") ms"
c=$(run_daemon c 6)
echo "scan and solve (sensor scan, solve(3000)): $((c - s)) instructions, ~$(brick_ms $((c - s))) ms on the brick;" \
    "peak guest resident memory $(cat "$tmp/peak") kB; emulator processor time $(cat "$tmp/cpu") ms"
grep -E '^(Valid|Solved|Cube error)|moves' "$tmp/dc/out.log" | head -n 4 || true
