#!/usr/bin/env bash
# Search figures of the brick build under the emulator, state by state: each
# of the first N scrambles of a states file solved run to the length stop
# (a budget of 2 000 000 ms, which the emulated runs never reach, so only the
# length rule ends them) by brick_figures, with its instructions counted by
# tests/brick/insn_plugin.c, or with --cache by the memory model
# tests/brick/cache_plugin.c (the brick's ARM926EJ-S: 16 KB instruction and
# 16 KB data cache, 32-byte lines, no second level; a 64-entry 2-way TLB of
# 4 KB pages; the system calls counted). The start-up (tables and
# banalyse(5), counted once without a solve) is subtracted from every state.
#
#   tests/brick/states.sh [--cache] [--syscall CYCLES] [-n N] [-j JOBS] [-f STATES] CROSS_BUILD_DIR
#
# Prints one line per state and a summary: how many states stay within
# 600 million instructions (the brick's 3000 ms at about 200 million a
# second), median, mean and maximum, the states above the line one by one;
# with --cache the misses, and the brick's time estimated from them:
# 1.2 cycles per instruction plus 50 cycles per instruction fetch or data
# read that misses (40..60 cycles to SDRAM, a range printed beside it), 25
# per dirty line written back, two memory reads (2 x 50 cycles) per TLB miss
# (the page-table walk) and CYCLES (default 1000) per system call, the
# kernel's side of each clock read, at 300 MHz. Stores that miss go to the
# write buffer (the data cache allocates on reads only) and count nothing.
# The replacement is random, so misses vary a little from run to run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../cmake/script_util.sh"
script_help "usage: tests/brick/states.sh [--cache] [--syscall CYCLES] [-n N] [-j JOBS] [-f STATES] CROSS_BUILD_DIR
  --cache          the ARM926 memory model (misses, write-backs, an estimated time)
  --syscall C      cycles per system call in the estimate (1..1000000, default 1000)
  -n N             the first N states of the file (1..100000, default 100)
  -j JOBS          emulators at once (1..64, default 4)
  -f STATES        the states file (default bench/states1000.txt)

Solves each state with the brick build's brick_figures under qemu-arm to the
length stop and prints its instructions (with --cache its misses and the
brick's estimated time), the start-up subtracted, then a summary.
example: tests/brick/states.sh --cache -n 20 -j 4 build-brick" "$@"
cache=0
syscall=1000
n=100
jobs=4
states=$here/../../bench/states1000.txt
while [ $# -gt 1 ]; do
    case $1 in
    --cache) cache=1; shift ;;
    --syscall) syscall=$2; shift 2 ;;
    -n) n=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -f) states=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -eq 1 ] || script_fail 2 "one CROSS_BUILD_DIR needed, after the options"
need_number --syscall "$syscall" 1 1000000
need_number -n "$n" 1 100000
need_number -j "$jobs" 1 64
need_file -f "$states"
need_dir CROSS_BUILD_DIR "$1"
build=$(cd "$1" && pwd)
need_built "$build" tests/brick/brick_figures
figures=$build/tests/brick/brick_figures
states=$(cd "$(dirname "$states")" && pwd)/$(basename "$states")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-states-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

. "$here/emu_runs.sh"
if [ $cache = 1 ]; then
    emu_runs cache_plugin.c state
else
    emu_runs insn_plugin.c state
fi

# The plugin's last line as "key value" pairs. The memory model counts a
# state's solve from the end of its own start-up (its "after start-up" line);
# the instruction count subtracts the start-up run's.
fields() { tail -n 1 "$1" | sed 's/^after start-up: //' | tr -s ' ' | sed 's/: / /g'; }
fields "$tmp/start.log" >"$tmp/start.f"
for i in $(seq 0 $((n - 1))); do
    echo "$i $(sed 's/length //' "$tmp/$i.out") $(fields "$tmp/$i.log")"
done | awk -v cache=$cache -v sys="$syscall" -v start="$(cat "$tmp/start.f")" '
    BEGIN { k = split(start, s, " "); for (j = 1; j < k; j += 2) base[s[j]] = s[j + 1] }
    {
        for (j = 3; j < NF; j += 2) v[$j] = $(j + 1) - (cache ? 0 : base[$j])
        ins[NR] = v["insns"]; len[NR] = $2; id[NR] = $1; sum += v["insns"]
        if (cache) {
            miss = v["imiss"] + v["drmiss"] + 2 * v["tlbmiss"]
            ms = (v["insns"] * 1.2 + miss * 50 + v["wback"] * 25 + v["syscalls"] * sys) / 300000
            lo = (v["insns"] * 1.2 + miss * 40 + v["wback"] * 20 + v["syscalls"] * sys) / 300000
            hi = (v["insns"] * 1.2 + miss * 60 + v["wback"] * 30 + v["syscalls"] * sys) / 300000
            est[NR] = ms; tot_ms += ms
            for (key in v) tot[key] += v[key]
            printf "state %3d: %2d moves, %6.1f M insns, I miss %8d, D read miss %8d, write-backs %7d, TLB miss %8d, system calls %7d, ~%7.0f ms (%.0f..%.0f)\n",
                $1, $2, v["insns"] / 1e6, v["imiss"], v["drmiss"], v["wback"], v["tlbmiss"], v["syscalls"], ms, lo, hi
        } else
            printf "state %3d: %2d moves, %8.1f M instructions\n", $1, $2, v["insns"] / 1e6
    }
    END {
        n = NR
        for (i = 1; i <= n; i++) { t[i] = ins[i]; within += ins[i] <= 600e6 }
        for (i = 2; i <= n; i++) { x = t[i]; j = i - 1; while (j > 0 && t[j] > x) { t[j + 1] = t[j]; j-- } t[j + 1] = x }
        printf "start-up (tables, banalyse(5)): %.1f M instructions\n", base["insns"] / 1e6
        printf "%d states: %d within 600 M instructions; median %.1f M, mean %.1f M, max %.1f M\n",
            n, within, t[int((n * 50 + 99) / 100)] / 1e6, sum / n / 1e6, t[n] / 1e6
        printf "above 600 M:"
        for (i = 1; i <= n; i++) if (ins[i] > 600e6) printf " %d (%.0f M, %d moves)", id[i], ins[i] / 1e6, len[i]
        printf "\n"
        if (cache) {
            printf "per 1000 instructions: I miss %.2f, D read miss %.2f, write-back %.2f, TLB miss %.2f, system calls %.3f; D reads %.0f, writes %.0f\n",
                1000 * tot["imiss"] / sum, 1000 * tot["drmiss"] / sum, 1000 * tot["wback"] / sum,
                1000 * tot["tlbmiss"] / sum, 1000 * tot["syscalls"] / sum,
                1000 * tot["dload"] / sum, 1000 * tot["dstore"] / sum
            c = sum * 1.2; m = 50 * (tot["imiss"] + tot["drmiss"]); tl = 100 * tot["tlbmiss"]
            w = 25 * tot["wback"]; sc = sys * tot["syscalls"]; all = c + m + tl + w + sc
            printf "cycles: %.2f per instruction; shares: instructions %.0f %%, cache misses %.0f %%, write-backs %.0f %%, TLB walks %.0f %%, system calls (%d cycles each) %.0f %%\n",
                all / sum, 100 * c / all, 100 * m / all, 100 * w / all, 100 * tl / all, sys, 100 * sc / all
            for (i = 1; i <= n; i++) { e[i] = est[i]; fast += est[i] <= 3000 }
            for (i = 2; i <= n; i++) { x = e[i]; j = i - 1; while (j > 0 && e[j] > x) { e[j + 1] = e[j]; j-- } e[j + 1] = x }
            printf "estimated brick time per state: median %.0f ms, mean %.0f ms, max %.0f ms; %d of %d within 3000 ms\n",
                e[int((n * 50 + 99) / 100)], tot_ms / n, e[n], fast, n
        }
    }'
