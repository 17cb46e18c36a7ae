#!/usr/bin/env bash
# The lists the brick answers with under its deadline: for each state of a
# states file, the best list the search holds when the brick's processor
# time reaches the budget (3000 ms), as the memory model estimates it.
#
#   tests/brick/deadline.sh [-n N] [-j JOBS] [-f STATES] [--ms BUDGET] CACHE_OUT CROSS_BUILD_DIR
#
# CACHE_OUT is the output of `tests/brick/states.sh --cache` for the same
# states, N and build: each state's instructions and estimated brick time.
# A state's cycles per instruction are taken as even over its solve, so its
# budget ends at instructions × BUDGET / estimated time. This script solves
# each state again to the length stop with `brick_figures marks` under
# tests/brick/insn_plugin.c, which prints the instruction count at every list
# the search takes, and reads off the list held at that count. The search
# stops at the deadline only with a list of at most 28 moves (solver/search.h),
# so a state that holds none by then answers with the first such list, later.
# A state whose whole solve fits the budget answers with its final list.
#
# Prints one line per state over the budget and a summary: how many states
# answer with each length, and the mean answer against the mean final length.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
n=100
jobs=4
ms=3000
states=$here/../../bench/states1000.txt
usage="usage: tests/brick/deadline.sh [-n N] [-j JOBS] [-f STATES] [--ms BUDGET] CACHE_OUT CROSS_BUILD_DIR"
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    echo "$usage"
    echo "  -n N        the first N states (default 100; as the states.sh run)"
    echo "  -j JOBS     emulators at once (default 4)"
    echo "  -f STATES   states file (default bench/states1000.txt)"
    echo "  --ms BUDGET the brick's budget in ms (default 3000)"
    echo "  CACHE_OUT   the output of tests/brick/states.sh --cache for the same states"
    exit 0
fi
while [ $# -gt 2 ]; do
    case $1 in
    -n) n=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -f) states=$2; shift 2 ;;
    --ms) ms=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -eq 2 ] || {
    echo "$usage" >&2
    exit 2
}
cache_out=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
figures=$build/tests/brick/brick_figures
states=$(cd "$(dirname "$states")" && pwd)/$(basename "$states")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-deadline-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

. "$here/emu_runs.sh"
emu_runs insn_plugin.c marks

start=$(awk '/^insns:/ { print $2 }' "$tmp/start.log")
# One line per state: number, final length, instructions, estimated ms, then
# the marks as length:instructions (start-up subtracted).
for i in $(seq 0 $((n - 1))); do
    est=$(awk -v i="$i" '$1 == "state" && $2 + 0 == i && $2 ~ /:$/ {
        for (k = 1; k <= NF; k++) { if ($k == "insns,") ins = $(k - 2) * 1e6; if ($k ~ /^~/) t = substr($k, 2) }
        if (t == "") for (k = 1; k <= NF; k++) if ($(k + 1) == "ms") t = $k
        print ins, t }' "$cache_out")
    [ -n "$est" ] || { echo "deadline.sh: no state $i in $cache_out" >&2; exit 1; }
    marks=$(awk -v s="$start" '$1 == "mark" { printf " %d:%.0f", $2, $3 - s }' "$tmp/$i.log")
    echo "$i $(sed 's/length //' "$tmp/$i.out") $est$marks"
done | awk -v ms="$ms" '
    {
        id = $1; final = $2; ins = $3; t = $4
        answer = final
        if (t > ms) {
            at = ins * ms / t; held = 0; later = 0
            for (k = 5; k <= NF; k++) {
                split($k, m, ":")
                if (m[2] <= at) held = m[1]
                else if (!later && m[1] <= 28) { later = m[1]; when = m[2] }
            }
            if (held && held <= 28) answer = held
            else { answer = later; late = sprintf(", at %.0f ms", t * when / ins) }
            printf "state %3d: ~%5.0f ms, %2d moves at the length stop; at %d ms (%.1f M instructions) %2d moves%s\n",
                id, t, final, ms, at / 1e6, answer, (held && held <= 28) ? "" : late
        }
        count[answer]++; sum += answer; fsum += final; over += t > ms
    }
    END {
        printf "%d states, %d over %d ms; answer lengths:", NR, over, ms
        for (l = 0; l <= 99; l++) if (count[l]) printf " %d: %d", l, count[l]
        printf "\nmean answer %.2f moves (at the length stop %.2f)\n", sum / NR, fsum / NR
    }'
