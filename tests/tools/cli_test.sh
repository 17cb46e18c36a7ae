#!/usr/bin/env bash
# The tools' and scripts' command lines: --help answers with the options and
# an example and exits 0; a wrong folder, file or value gets one line naming
# it (a number's with its range) and a usage status; tqxrobot tells a
# missing folder from a file and takes back a command no solver answered;
# gen_tables --check names a missing table; solve_bench counts short lists
# among those that stop by length.
#   tests/tools/cli_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-cli-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
mkdir empty
echo "a file" >plain
printf 'R U R2\nF B2 L U D R\n' >short.txt
failures=0 cases=0

# One case: STATUS|LINES|TEXT|COMMAND. The command must exit with STATUS and
# print TEXT (on standard output for status 0, on standard error otherwise);
# LINES, when not "-", is the number of lines it may print on standard error
# before the usage that follows them.
while IFS='|' read -r want lines text cmd; do
    [ -n "$cmd" ] || continue
    cases=$((cases + 1))
    cmd=${cmd//@S/$src}
    cmd=${cmd//@B/$build}
    eval "$cmd" >out 2>err </dev/null
    status=$?
    where=err
    [ "$want" = 0 ] && where=out
    ok=1
    [ "$status" = "$want" ] || ok=0
    grep -qF -- "$text" "$where" || ok=0
    if [ "$lines" != - ] && [ "$(grep -cv '^usage:\|^  \|^(.*--help' err)" != "$lines" ]; then ok=0; fi
    if [ $ok = 0 ]; then
        failures=$((failures + 1))
        echo "FAILED: $cmd: status $status (want $want), want \"$text\" in $where"
        sed 's/^/    out: /' out | head -n 20
        sed 's/^/    err: /' err | head -n 20
    fi
done <<'CASES'
0|-|example: scan_bench --count 20|@B/bench/scan_bench --help
0|-|--noise V       the noise levels; L[,L...], each 0..3 (default 2,3)|@B/bench/pieces_bench --help
0|-|-t V            cubes solved at each budget above 0; a number 1..100000000 (default 100)|@B/bench/solve_bench -h
0|-|example: trace_bench|@B/bench/trace_bench --help
0|-|example: tqxrobot|@B/robot/tqxrobot --help
0|-|example: tqxscan|@B/scanview/tqxscan --help
0|-|example: gen_tables|@B/tablegen/gen_tables --help
0|-|example: robot/demo.sh build|bash @S/robot/demo.sh --help
0|-|example: robot/rescan_figures.sh|bash @S/robot/rescan_figures.sh --help
0|-|example: bench/soak.sh|bash @S/bench/soak.sh --help
0|-|example: bench/fault_soak.sh|bash @S/bench/fault_soak.sh --help
0|-|example: bench/peer.sh|bash @S/bench/peer.sh --help
0|-|example: tests/brick/states.sh|bash @S/tests/brick/states.sh --help
0|-|example: tests/brick/figures.sh|bash @S/tests/brick/figures.sh --help
0|-|example: tests/brick/profile.sh|bash @S/tests/brick/profile.sh --help
0|-|example: cmake/check_docs.sh|bash @S/cmake/check_docs.sh --help
0|-|example: brick_figures state|@B/tests/brick/brick_figures --help
2|1|scan_bench: bad --count 12x: a number 0..1000000|@B/bench/scan_bench --count 12x
2|1|scan_bench: bad --jobs 65: a number 1..64|@B/bench/scan_bench --cells 1 --jobs 65
2|1|solve_bench: bad -n 0: a number 1..100000000|@B/bench/solve_bench -n 0
2|1|trace_bench: bad -b x: a mode: 0, stop or a number of leaves|@B/bench/trace_bench -f short.txt -b x
2|1|pieces_bench: bad option --colour|@B/bench/pieces_bench --colour 1
1|1|tqxrobot: /nowhere: no such directory|@B/robot/tqxrobot /nowhere ping
1|1|tqxrobot: plain: not a directory|@B/robot/tqxrobot plain ping
2|1|tqxrobot: bad --noise 5: 0..4 (4 with --harsh)|@B/robot/tqxrobot empty scan --noise 5
2|1|tqxrobot: bad -t 0: seconds 1..3600|@B/robot/tqxrobot -t 0 empty ping
2|1|tqxscan: unknown option --pages|@B/scanview/tqxscan --pages x.txt
1|1|gen_tables: stage 1: empty/mtd1.bin is missing|@B/tablegen/gen_tables --stage 1 --check --out empty
1|1|gen_tables: nowhere: No such file or directory|@B/tablegen/gen_tables --check --out nowhere
2|1|gen_tables: bad --threads 0: 1..256|@B/tablegen/gen_tables --threads 0
2|1|demo: BUILD_DIR /nowhere: no such directory|bash @S/robot/demo.sh /nowhere
2|1|demo: BUILD_DIR plain: not a directory|bash @S/robot/demo.sh plain
1|1|empty/host/tqxsolver not built|bash @S/robot/demo.sh empty
2|1|rescan_figures: bad -j 0: a number 1..64|bash @S/robot/rescan_figures.sh -j 0 @B
2|1|rescan_figures: bad --rescan twice: same, fresh, near or resend|bash @S/robot/rescan_figures.sh --rescan twice @B
2|1|soak: bad N many: a number 1..1000000|bash @S/bench/soak.sh @B many
2|1|fault_soak: BUILD_DIR /nowhere: no such directory|bash @S/bench/fault_soak.sh /nowhere
2|1|states: bad -n x: a number 1..100000|bash @S/tests/brick/states.sh -n x @B
2|1|states: -f nowhere.txt: no such file|bash @S/tests/brick/states.sh -f nowhere.txt @B
2|1|figures: CROSS_BUILD_DIR /nowhere: no such directory|bash @S/tests/brick/figures.sh /nowhere
2|1|profile: bad I x: a number 0..1000000|bash @S/tests/brick/profile.sh @B x
2|1|peer: -f nowhere.txt: no such file|bash @S/bench/peer.sh -f nowhere.txt
0|-|stopped early by length (at most 8 or 17..23 moves): 2 of 2 (100.0%)|@B/bench/solve_bench -f short.txt -b 3000 -j 1
CASES

# A robot run against a folder where no solver runs leaves the command file
# as it found it: absent, or holding the solver's last response.
cases=$((cases + 1))
"$build/robot/tqxrobot" -t 1 empty ping >out 2>err
if [ $? != 1 ] || [ -e empty/tqxcmd.rtf ] || ! grep -q "command taken back" err; then
    failures=$((failures + 1))
    echo "FAILED: no solver, no command file before: $(cat err); $(ls empty)"
fi
cases=$((cases + 1))
printf '3\r' >empty/tqxcmd.rtf
"$build/robot/tqxrobot" -t 1 empty scramble >out 2>err
if [ $? != 1 ] || [ "$(cat empty/tqxcmd.rtf)" != $'3\r' ]; then
    failures=$((failures + 1))
    echo "FAILED: no solver, the last response before: $(cat err); $(od -c empty/tqxcmd.rtf)"
fi

echo "$((cases - failures)) passed, $failures failed"
[ $failures = 0 ]
