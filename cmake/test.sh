#!/usr/bin/env bash
# make test: the format check, then the suites of the builds side by
# side. Each suite builds with its share of the jobs and runs its tests with
# a ctest -j of its own, into logs of its own in its build directory
# (build.log, test.log); a summary at the end names every failing and every
# skipped test with its suite, counts them apart, and the status is 1 when
# anything failed.
#   cmake/test.sh JOBS CTEST_JOBS NAME:DIR:TARGET:VARIABLE...
# TARGET is the make target that configures and builds DIR, VARIABLE the
# Makefile's name for DIR.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$1 ctest_jobs=$2
shift 2
suites=("$@")
# Each build gets its share; a suite whose build is done uses what it frees
# for its tests.
share=$(((jobs + ${#suites[@]} - 1) / ${#suites[@]}))
# The suites' makes are started here, not by the make that runs this: none of
# its flags (a jobserver) reach them.
unset MAKEFLAGS MAKELEVEL MFLAGS

secs() { date +%s; }

# One suite: the build, then its tests; the outcome in DIR/suite.status as
# "built SECONDS tested SECONDS STATUS", "build-failed SECONDS" or "skipped".
suite() {
    local name=$1 dir=$2 target=$3 var=$4 t0 t1 t2 status
    mkdir -p "$dir"
    rm -f "$dir/suite.status" "$dir/test.log"
    t0=$(secs)
    if ! make --no-print-directory DEPS_DONE=1 JOBS="$share" "$var=$dir" "$target" >"$dir/build.log" 2>&1; then
        echo "build-failed $(($(secs) - t0))" >"$dir/suite.status"
        echo "$name: build FAILED ($dir/build.log)"
        return
    fi
    if grep -q '^SKIPPED: ' "$dir/build.log"; then
        echo skipped >"$dir/suite.status"
        grep '^SKIPPED: ' "$dir/build.log"
        return
    fi
    t1=$(secs)
    echo "$name: built in $((t1 - t0)) s, testing"
    (cd "$dir" && ctest -j "$ctest_jobs" --output-on-failure) >"$dir/test.log" 2>&1
    status=$?
    t2=$(secs)
    echo "built $((t1 - t0)) tested $((t2 - t1)) $status" >"$dir/suite.status"
    echo "$name: tests done in $((t2 - t1)) s$([ $status -eq 0 ] || echo ", FAILED")"
}

start=$(secs)
echo "== format (cmake/format.sh)"
format_ok=1
bash cmake/format.sh || format_ok=0

echo "== the suites of ${#suites[@]} builds side by side (builds -j $share each, ctest -j $ctest_jobs each)"
for s in "${suites[@]}"; do
    IFS=: read -r name dir target var <<<"$s"
    suite "$name" "$dir" "$target" "$var" &
done
wait

echo "== summary ($(($(secs) - start)) s in all)"
failed=0 total_pass=0 total_fail=0 total_skip=0
if [ $format_ok -eq 1 ]; then
    printf '%-8s %s\n' format "no differences from .clang-format"
else
    printf '%-8s %s\n' format "FAILED: differences from .clang-format, listed above"
    failed=1
fi
for s in "${suites[@]}"; do
    IFS=: read -r name dir _ _ <<<"$s"
    read -r what a b c d e <"$dir/suite.status" 2>/dev/null || what=missing
    case $what in
    skipped)
        printf '%-8s %s\n' "$name" "$(grep -m1 '^SKIPPED: ' "$dir/build.log")"
        ;;
    built)
        # "built B tested T STATUS"; ctest's own count line reads
        # "100% tests passed, 0 tests failed out of 219" and counts a skipped
        # test as passed: the skips are counted from its list of tests that
        # did not run, "	 45 - BrickPs.RealBusybox (Skipped)".
        count=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$dir/test.log")
        read -r nfail ntests <<<"${count:-? ?}"
        skips=$(sed -n '/^The following tests did not run:/,/^$/p' "$dir/test.log" \
            | sed -n "s/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/    $name: \1/p" | sed 's/  # GetParam() = .*//')
        nskip=$(grep -c . <<<"$skips")
        if [ "$nfail" != "?" ]; then
            total_pass=$((total_pass + ntests - nfail - nskip))
            total_fail=$((total_fail + nfail))
            total_skip=$((total_skip + nskip))
        fi
        if [ "$d" -eq 0 ] && [ "$nskip" -eq 0 ]; then
            printf '%-8s %s\n' "$name" "all $ntests tests passed (build $a s, tests $c s)"
        elif [ "$d" -eq 0 ]; then
            printf '%-8s %s\n' "$name" "$((ntests - nskip)) of $ntests tests passed, $nskip SKIPPED (build $a s, tests $c s):"
        else
            failed=1
            printf '%-8s %s\n' "$name" "FAILED: $nfail of $ntests tests (build $a s, tests $c s), output in $dir/test.log"
            # ctest's list: "	 88 - Faults.PidThatChanged... (Failed)"
            sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$dir/test.log" \
                | sed -n "s/^[[:space:]]*[0-9]* - \(.*\)/    $name: \1/p" | sed 's/  # GetParam() = .* (/ (/'
            [ "$nskip" -eq 0 ] || echo "    $nskip skipped:"
        fi
        [ -z "$skips" ] || echo "$skips"
        ;;
    build-failed)
        failed=1
        printf '%-8s %s\n' "$name" "FAILED: the build ($a s), the end of $dir/build.log:"
        grep -v '^\[ *[0-9]*%\]' "$dir/build.log" | tail -n 25 | sed 's/^/    /'
        ;;
    *)
        failed=1
        printf '%-8s %s\n' "$name" "FAILED: no outcome (see $dir/build.log)"
        ;;
    esac
done
# The counts of every suite's tests in one line.
echo "tests: $total_pass passed, $total_fail failed, $total_skip skipped"
exit $failed
