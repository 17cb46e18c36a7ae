#!/usr/bin/env bash
# The solver beside a peer on the same states, in one run: scan and solve
# (bench/scan_bench: the sensor readings of each state read, checked and
# solved at 3000 ms, the move list written, as command 6 does) and the
# solve(3000) alone (bench/solve_bench), against min2phase, the general-
# purpose two-phase solver of npm's `cubing` package, called directly in the
# node process and, beside it, through the package's worker API. Prints each
# one's median processor time per solve and mean solution length.
#
#   bench/peer.sh [-n count] [-f states] [-d scratch] [BUILD_DIR]
#
# Defaults: the first 100 states of bench/states1000.txt, the native build in
# build/, and `cubing` installed by npm into ${TMPDIR:-/tmp}/tqx-peer (kept
# for the next run). The peer's per-solve time is the processor time of its
# node process from the call to the answer, after its tables are built and
# ten solves of other states have warmed it up: called directly, the search
# runs in the calling thread; through the worker API in a worker thread of
# the same process.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../cmake/script_util.sh"
script_help "usage: bench/peer.sh [-n count] [-f states] [-d scratch] [BUILD_DIR]
  -n count    the first states of the file (default 100)
  -f states   the states file (default bench/states1000.txt)
  -d scratch  where npm installs cubing (default \${TMPDIR:-/tmp}/tqx-peer)
  BUILD_DIR   the native build (default build/)

Prints the median processor time per solve and the mean length of scan and
solve, of solve(3000) alone and of the peer, min2phase from npm's cubing.
example: bench/peer.sh -n 20" "$@"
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
need_number -n "$count" 1 100000
need_file -f "$states"
need_dir BUILD_DIR "$build"
states=$(cd "$(dirname "$states")" && pwd)/$(basename "$states")
[ -x "$build/bench/scan_bench" ] && [ -x "$build/bench/solve_bench" ] ||
    { echo "peer.sh: no scan_bench/solve_bench in $build/bench (build first)" >&2; exit 1; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "peer.sh: node and npm needed" >&2; exit 1; }
total=$(grep -c '[^[:space:]]' "$states")
[ "$count" -ge 1 ] && [ "$count" -le $((total - 10)) ] || { echo "peer.sh: -n 1..$((total - 10))" >&2; exit 2; }

mkdir -p "$scratch"
if [ ! -d "$scratch/node_modules/cubing" ]; then
    echo "installing cubing into $scratch" >&2
    (cd "$scratch" && { [ -f package.json ] || npm init -y >/dev/null; } && npm install --no-audit --no-fund cubing >&2)
fi
cat >"$scratch/peer.mjs" <<'JS'
// Solves the first N scrambles of a file with cubing's min2phase; prints
// "i cpu_ms length" per state. Mode "direct": its solver function called in
// this thread (cubing's solve333 after initialize333, as its search worker
// calls them); mode "worker": through the package's public call, which runs
// the search in a worker thread (the process's time counts both threads).
// The last ten lines of the file warm it up first.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { experimentalSolve3x3x3IgnoringCenters } from "cubing/search";
import { cube3x3x3 } from "cubing/puzzles";
const [file, count, mode] = process.argv.slice(2);
const lines = readFileSync(file, "utf8").split("\n").filter((s) => s.trim());
const n = Number(count);
const kp = await cube3x3x3.kpuzzle();
let solve = experimentalSolve3x3x3IgnoringCenters;
if (mode === "direct") {
  // The chunk that exports the worker's 3x3x3 entry points (its name is a
  // build hash).
  const dir = join(process.cwd(), "node_modules/cubing/dist/lib/cubing/chunks");
  const chunk = readdirSync(dir)
    .filter((f) => f.endsWith(".js"))
    .find((f) => /\binitialize333,/.test(readFileSync(join(dir, f), "utf8")));
  if (!chunk) {
    console.error("peer: no chunk of cubing exports initialize333");
    process.exit(1);
  }
  const m = await import(pathToFileURL(join(dir, chunk)));
  m.setIsInsideWorker(true);
  await m.initialize333();
  solve = m.solve333;
}
const solved = (p) => p.experimentalIsSolved({ ignorePuzzleOrientation: false, ignoreCenterOrientation: true });
for (const s of lines.slice(-10)) await solve(kp.defaultPattern().applyAlg(s));
for (let i = 0; i < n; i++) {
  const p = kp.defaultPattern().applyAlg(lines[i]);
  const c0 = process.cpuUsage();
  const sol = await solve(p);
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
echo "min2phase (cubing $(sed -n 's/^  "version": "\(.*\)",/\1/p' "$scratch/node_modules/cubing/package.json")), called directly..." >&2
(cd "$scratch" && node peer.mjs "$states" "$count" direct) >"$tmp/peer.txt"
echo "min2phase through the worker API..." >&2
(cd "$scratch" && node peer.mjs "$states" "$count" worker) >"$tmp/worker.txt"

scan_med=$(sed -n 's/.*cpu time per scan: median \([0-9.]*\) ms.*/\1/p' "$tmp/scan.txt")
scan_len=$(sed -n 's/.*moves: mean \([0-9.]*\),.*/\1/p' "$tmp/scan.txt")
scan_ok=$(sed -n 's/.*solved by the move list: \([0-9]* of [0-9]*\).*/\1/p' "$tmp/scan.txt")
solve_med=$(sed -n '/^budget 3000/,$ s/.*cpu per solve: median \([0-9.]*\) ms.*/\1/p' "$tmp/solve.txt")
solve_len=$(sed -n '/^budget 3000/,$ s/.*length: mean \([0-9.]*\),.*/\1/p' "$tmp/solve.txt")
# Median by nearest rank, as the benchmark tools take it.
median() { sort -g -k2 "$1" | awk '{ t[NR] = $2 } END { printf "%.1f", t[int((NR * 50 + 99) / 100)] }'; }
mean_len() { awk '{ s += $3 } END { printf "%.2f", s / NR }' "$1"; }
peer_med=$(median "$tmp/peer.txt")
peer_len=$(mean_len "$tmp/peer.txt")
worker_med=$(median "$tmp/worker.txt")
worker_len=$(mean_len "$tmp/worker.txt")

printf '%-44s %16s %12s\n' "on the same $count states" "median cpu/solve" "mean length"
printf '%-44s %13.1f ms %12.2f\n' "tqxsolver scan and solve (3000 ms budget)" "$scan_med" "$scan_len"
printf '%-44s %13.1f ms %12.2f\n' "tqxsolver solve(3000) alone" "$solve_med" "$solve_len"
printf '%-44s %13.1f ms %12.2f\n' "min2phase (npm cubing), called directly" "$peer_med" "$peer_len"
printf '%-44s %13.1f ms %12.2f\n' "min2phase through its worker API" "$worker_med" "$worker_len"
awk -v a="$scan_med" -v b="$peer_med" -v c="$worker_med" \
    'BEGIN { printf "scan and solve / min2phase called directly: %.2f (through its worker API: %.2f)\n", a / b, a / c }'
echo "(scans solved by their move list: $scan_ok; a scan the colour reading gets wrong is solved as another cube)"
