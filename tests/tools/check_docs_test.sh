#!/usr/bin/env bash
# The docs check on a small doc of its own: it passes on a doc whose figures
# are the commands' output, fails and names the line when a figure is changed
# by hand, when a shown line is missing, when a command fails or has no check
# line, and --refresh writes the commands' figures back over the changed
# lines only. --quick runs a block's quick command instead and skips a long one.
#   tests/docs/check_docs_test.sh CHECK_DOCS_SCRIPT
set -uo pipefail
check=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-docs-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

cat >"$tmp/good.md" <<'DOC'
# A doc

<!-- check -->
    $ printf 'set: 2000 cubes\n  length: mean 32.31, median 33\n  cpu: 0.004 ms\n  2     99   0.12   1\nend\n'
    set: 2000 cubes
      length: mean 32.31, median 33
      cpu: … ms
      2     99   …   1

Text between the blocks.

<!-- check quick: printf 'quick ran\n' -->
    $ printf 'x 1\n'
    x 1

<!-- check long -->
    $ printf 'long ran\n'
    long ran

<!-- check manual: needs a brick -->
    $ false
DOC

# run DOC [OPTIONS...]: the check's output in $tmp/out, its status returned.
run() {
    local doc=$1
    shift
    bash "$check" "$@" "$doc" >"$tmp/out" 2>&1
}
expect_status() { # WANT CASE
    [ "$2" = "$3" ] || { fail "$1: status $2, want $3"; sed 's/^/    /' "$tmp/out"; }
}
expect_out() { # CASE TEXT
    grep -qF -- "$2" "$tmp/out" || { fail "$1: no \"$2\" in the output"; sed 's/^/    /' "$tmp/out"; }
}

run "$tmp/good.md"; expect_status good $? 0
expect_out good "docs: 3 commands run, 1 not run, 0 failed"

# Each case: a sed edit of the good doc, the status and a line the check prints.
while IFS='|' read -r name edit status text; do
    sed "$edit" "$tmp/good.md" >"$tmp/$name.md"
    run "$tmp/$name.md"; expect_status "$name" $? "$status"
    expect_out "$name" "$text"
done <<'CASES'
figure|6s/32.31/32.30/|1|the doc says:   length: mean 32.30
count|5s/2000/2001/|1|count.md:5: a figure changed
missing|7s/cpu: … ms/cpu per scan: … ms/|1|not in the output:   cpu per scan: … ms
failing|13s/printf .x 1.n./exit 3/|1|exit status 3
table|8s/99/98/|1|the command:    2     99   0.12   1
unchecked|3d|1|a command with no check line before its block
CASES
# A command shown without "$ " outside a checked block is one too.
{ cat "$tmp/good.md"; printf '\nAnd:\n\n    build/bench/solve_bench -n 5\n'; } >"$tmp/plain.md"
run "$tmp/plain.md"; expect_status plain $? 1
expect_out plain "plain.md:25: a command with no check line before its block: build/bench/solve_bench -n 5"
# A synopsis block shows forms, not commands.
{ cat "$tmp/good.md"; printf '\n<!-- check synopsis -->\n    build/bench/solve_bench [-n N]\n'; } >"$tmp/forms.md"
run "$tmp/forms.md"; expect_status synopsis $? 0

# The figure case names the command's line beside the doc's.
sed 6s/32.31/32.30/ "$tmp/good.md" >"$tmp/hand.md"
run "$tmp/hand.md"
expect_out hand "the command:    length: mean 32.31, median 33"
expect_out hand "$tmp/hand.md:6: a figure changed"

# --refresh: the changed figure written back, nothing else touched.
run "$tmp/hand.md" --refresh; expect_status refresh $? 0
cmp -s "$tmp/hand.md" "$tmp/good.md" || { fail "refresh: the doc differs"; diff "$tmp/good.md" "$tmp/hand.md"; }
# In a line with "…" the other words are written back, the "…" kept.
sed '8s/99   …   1/98   …   2/' "$tmp/good.md" >"$tmp/table.md"
run "$tmp/table.md" --refresh; expect_status refresh-table $? 0
cmp -s "$tmp/table.md" "$tmp/good.md" || { fail "refresh-table: the doc differs"; diff "$tmp/good.md" "$tmp/table.md"; }
# A line that has no counterpart of its shape is reported, not rewritten.
sed '7s/cpu: … ms/cpu per scan: … ms/' "$tmp/good.md" >"$tmp/shape.md"
cp "$tmp/shape.md" "$tmp/shape0.md"
run "$tmp/shape.md" --refresh; expect_status refresh-shape $? 1
cmp -s "$tmp/shape.md" "$tmp/shape0.md" || fail "refresh-shape: the doc was changed"

# --quick: the quick command in place of the block's, its figures not
# compared; the long block not run.
sed '14s/x 1/x 2/' "$tmp/good.md" >"$tmp/quick.md"
run "$tmp/quick.md" --quick; expect_status quick $? 0
expect_out quick ": printf 'quick ran\n'"
expect_out quick "not run (long): printf 'long ran\n'"
expect_out quick "docs: 2 commands run, 2 not run, 0 failed"
run "$tmp/quick.md"; expect_status quick-full $? 1

echo "$((failures == 0 ? 1 : 0)) passed, $failures failed"
[ $failures -eq 0 ]
