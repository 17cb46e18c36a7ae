#!/usr/bin/env bash
# The solver beside a peer on the same states, in one run: scan and solve
# (bench/scan_bench: the sensor readings of each state read, checked and
# solved at 3000 ms, the move list written, as command 6 does) and the
# solve(3000) alone (bench/solve_bench), against min2phase, the general-
# purpose two-phase solver of npm's `cubing` package. Prints each one's
# median processor time per solve and mean solution length.
#
#   bench/peer.sh [-n count] [-f states] [-d scratch] [BUILD_DIR]
#
# Defaults: the first 100 states of bench/states1000.txt, the native build in
# build/, and `cubing` installed by npm into ${TMPDIR:-/tmp}/tqx-peer (kept
# for the next run). The peer's per-solve time is the processor time of its
# whole node process (its search runs in a worker thread) from the call to
# the answer, after three solves of other states to load and warm it up.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
count=100
states=$here/states1000.txt
scratch=${TMPDIR:-/tmp}/tqx-peer
while getopts "n:f:d:" o; do
    case $o in
    n) count=$OPTARG ;;
    f) states=$OPTARG ;;
    d) scratch=$OPTARG ;;
    *) echo "usage: bench/peer.sh [-n count] [-f states] [-d scratch] [BUILD_DIR]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-$here/../build}
states=$(cd "$(dirname "$states")" && pwd)/$(basename "$states")
[ -x "$build/bench/scan_bench" ] && [ -x "$build/bench/solve_bench" ] ||
    { echo "peer.sh: no scan_bench/solve_bench in $build/bench (build first)" >&2; exit 1; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "peer.sh: node and npm needed" >&2; exit 1; }
total=$(grep -c '[^[:space:]]' "$states")
[ "$count" -ge 1 ] && [ "$count" -le $((total - 3)) ] || { echo "peer.sh: -n 1..$((total - 3))" >&2; exit 2; }

mkdir -p "$scratch"
if [ ! -d "$scratch/node_modules/cubing" ]; then
    echo "installing cubing into $scratch" >&2
    (cd "$scratch" && { [ -f package.json ] || npm init -y >/dev/null; } && npm install --no-audit --no-fund cubing >&2)
fi
cat >"$scratch/peer.mjs" <<'JS'
// Solves the first N scrambles of a file with cubing's min2phase; prints
// "i cpu_ms length" per state. The last three lines of the file warm it up.
import { experimentalSolve3x3x3IgnoringCenters } from "cubing/search";
import { cube3x3x3 } from "cubing/puzzles";
import { readFileSync } from "node:fs";
const lines = readFileSync(process.argv[2], "utf8").split("\n").filter((s) => s.trim());
const n = Number(process.argv[3]);
const kp = await cube3x3x3.kpuzzle();
const solved = (p) => p.experimentalIsSolved({ ignorePuzzleOrientation: false, ignoreCenterOrientation: true });
for (const s of lines.slice(-3))
  await experimentalSolve3x3x3IgnoringCenters(kp.defaultPattern().applyAlg(s));
for (let i = 0; i < n; i++) {
  const p = kp.defaultPattern().applyAlg(lines[i]);
  const c0 = process.cpuUsage();
  const sol = await experimentalSolve3x3x3IgnoringCenters(p);
  const c = process.cpuUsage(c0);
  if (!solved(p.applyAlg(sol))) {
    console.error(`peer: state ${i} not solved by ${sol}`);
    process.exit(1);
  }
  console.log(i, ((c.user + c.system) / 1000).toFixed(3), sol.experimentalNumChildAlgNodes());
}
process.exit(0);
JS

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-peer-run-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
head -n "$count" "$states" >"$tmp/states.txt"

echo "== $count states of $states" >&2
echo "scan and solve (scan_bench)..." >&2
"$build/bench/scan_bench" --states "$states" --count "$count" --quality 0 >"$tmp/scan.txt" 2>/dev/null
echo "solve(3000) (solve_bench)..." >&2
"$build/bench/solve_bench" -f "$tmp/states.txt" -b 3000 -t "$count" -j 1 >"$tmp/solve.txt" 2>/dev/null
echo "min2phase (cubing $(sed -n 's/^  "version": "\(.*\)",/\1/p' "$scratch/node_modules/cubing/package.json"))..." >&2
(cd "$scratch" && node peer.mjs "$states" "$count") >"$tmp/peer.txt"

scan_med=$(sed -n 's/.*cpu time per scan: median \([0-9.]*\) ms.*/\1/p' "$tmp/scan.txt")
scan_len=$(sed -n 's/.*moves: mean \([0-9.]*\),.*/\1/p' "$tmp/scan.txt")
scan_ok=$(sed -n 's/.*solved by the move list: \([0-9]* of [0-9]*\).*/\1/p' "$tmp/scan.txt")
solve_med=$(sed -n '/^budget 3000/,$ s/.*cpu per solve: median \([0-9.]*\) ms.*/\1/p' "$tmp/solve.txt")
solve_len=$(sed -n '/^budget 3000/,$ s/.*length: mean \([0-9.]*\),.*/\1/p' "$tmp/solve.txt")
# Median by nearest rank, as the benchmark tools take it.
peer_med=$(sort -g -k2 "$tmp/peer.txt" | awk '{ t[NR] = $2 } END { printf "%.1f", t[int((NR * 50 + 99) / 100)] }')
peer_len=$(awk '{ s += $3 } END { printf "%.2f", s / NR }' "$tmp/peer.txt")

printf '%-44s %16s %12s\n' "on the same $count states" "median cpu/solve" "mean length"
printf '%-44s %13.1f ms %12.2f\n' "tqxsolver scan and solve (3000 ms budget)" "$scan_med" "$scan_len"
printf '%-44s %13.1f ms %12.2f\n' "tqxsolver solve(3000) alone" "$solve_med" "$solve_len"
printf '%-44s %13.1f ms %12.2f\n' "min2phase (npm cubing)" "$peer_med" "$peer_len"
awk -v a="$scan_med" -v b="$peer_med" 'BEGIN { printf "scan and solve / min2phase: %.2f\n", a / b }'
echo "(scans solved by their move list: $scan_ok; a scan the colour reading gets wrong is solved as another cube)"
