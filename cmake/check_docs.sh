#!/usr/bin/env bash
# The docs' commands, run as written, and the figures they print checked
# against the docs (make check-docs; make test runs it with --quick).
#
#   cmake/check_docs.sh [--quick] [--refresh] [--build DIR] [FILE.md...]
#
# A command in a doc is checked when the line before its code block says so:
#
#   <!-- check -->                 run the block's commands, compare the figures
#   <!-- check long -->            the same, but not in a --quick run
#   <!-- check quick: COMMAND -->  the same; a --quick run runs COMMAND instead
#                                  (smaller counts) and checks its status alone
#   <!-- check manual: WHY -->     never run (a brick, a scp, the test run itself)
#   <!-- check synopsis -->        the forms of a command, not one to run
#
# In the block (indented four blanks) a line "$ COMMAND" is a command, run
# from the repository root; the lines after it, up to the next command, are
# lines it must print on standard output, in that order, others between them
# allowed. "…" in such a line stands for any text: a figure that depends on
# the machine, whose machine and date the doc's text gives. A command must
# exit 0. --refresh writes the lines the commands print now over the doc's
# lines of the same shape (the same text with other numbers; a "…" word
# stays), and reports the lines it cannot place. Every "$ " line of a code
# block, and every line that starts as the repository's commands do (make,
# build/, bench/, ...), must be in a block after a check line. --build DIR
# runs "build/..." (and a "build" argument) from DIR instead of build/.
# Exit status 0 when every command ran and every figure matched. To bring
# the docs to today's figures: make check-docs REFRESH=1, then read the diff
# (the prose around a block quotes some of its figures).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/cmake/script_util.sh"
script_help "usage: cmake/check_docs.sh [--quick] [--refresh] [--build DIR] [FILE.md...]
  --quick      small counts: long blocks skipped, quick commands in their place
  --refresh    write the figures the commands print now into the docs
  --build DIR  the build whose programs build/... means (default build/)
  FILE.md      the docs (default README.md and docs/*.md)

Runs every command a doc marks with a check line and compares the lines the
doc shows after it with the command's output.
example: cmake/check_docs.sh docs/pieces.md" "$@"

quick=0 refresh=0 build=""
files=()
while [ $# -gt 0 ]; do
    case $1 in
    --quick) quick=1 ;;
    --refresh) refresh=1 ;;
    --build)
        [ $# -ge 2 ] || script_fail 2 "--build needs a directory"
        need_dir --build "$2"
        build=$(cd "$2" && pwd)
        shift
        ;;
    -*) script_fail 2 "unknown option $1" ;;
    *) need_file FILE "$1"; files+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")") ;;
    esac
    shift
done
[ ${#files[@]} -gt 0 ] || files=("$root/README.md" "$root"/docs/*.md)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-docs-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The blocks as records, a line each, tab-separated:
#   B file line kind arg   a check line (kind run, long, quick, manual or synopsis)
#   C file line command    a command of the block
#   E file line text       a line its command must print
#   X file line text       a command with no check line before its block
parse() {
    awk -v file="$1" '
    function flush_block() { inblock = 0; armed = 0 }
    /^<!-- check( [a-z]+)?(: .*)? -->$/ {
        kind = "run"; arg = ""
        body = substr($0, 11, length($0) - 14)
        if (body ~ /^ [a-z]+/) { split(substr(body, 2), w, /[: ]/); kind = w[1]; body = substr(body, length(kind) + 2) }
        if (body ~ /^: /) arg = substr(body, 3)
        printf "B\t%s\t%d\t%s\t%s\n", file, NR, kind, arg
        armed = 1; inblock = 0; next
    }
    /^    / {
        text = substr($0, 5)
        if (armed && !inblock) inblock = 1
        if (inblock && kind == "synopsis") next
        if (text ~ /^\$ /) {
            printf "%s\t%s\t%d\t%s\n", inblock ? "C" : "X", file, NR, substr(text, 3)
            havecmd = inblock
        } else if (inblock && havecmd) {
            sub(/[ \t]+$/, "", text)
            printf "E\t%s\t%d\t%s\n", file, NR, text
        } else if (text ~ /^(make|cmake|build[a-z-]*\/|bench\/|robot\/|tests\/)/)
            printf "X\t%s\t%d\t%s\n", file, NR, text
        next
    }
    /^[ \t]*$/ { next }
    { if (inblock) { inblock = 0; armed = 0; havecmd = 0 } }
    ' "$1"
}

# Compares the expected lines ($tmp/expect: "line<TAB>text") with the output
# ($tmp/out); prints "ok" or problems, and with refresh=1 replacements as
# "R<TAB>line<TAB>text".
compare() {
    awk -v refresh="$refresh" -v file="$1" -F'\t' '
    function shape(s) { gsub(/[0-9][0-9.,]*/, "#", s); return s }
    # The doc line want would be, written from the output line: the output
    # line itself when both have one shape; for a line with "…" words, the
    # output line with those words "…" when every other word has the shape
    # of its counterpart; "" when they are no counterparts.
    function counterpart(line, want,   nw, w, na, a, k, off, out, rest) {
        if (index(want, "…") == 0) return shape(line) == shape(want) ? line : ""
        nw = split(want, w, / +/); na = split(line, a, / +/)
        if (na != nw) return ""
        for (k = 1; k <= nw; k++) if (w[k] != "…" && shape(w[k]) != shape(a[k])) return ""
        off = a[1] == "" ? 1 : 0; out = ""; rest = line; k = 0
        while (match(rest, /[^ ]+/)) {
            k++
            out = out substr(rest, 1, RSTART - 1) (w[k + off] == "…" ? "…" : substr(rest, RSTART, RLENGTH))
            rest = substr(rest, RSTART + RLENGTH)
        }
        return out rest
    }
    function matches(line, want,   n, part, k, at, rest) {
        n = split(want, part, "…")
        if (n == 1) return line == want
        if (substr(line, 1, length(part[1])) != part[1]) return 0
        rest = substr(line, length(part[1]) + 1)
        for (k = 2; k < n; k++) {
            at = index(rest, part[k]); if (!at) return 0
            rest = substr(rest, at + length(part[k]))
        }
        return length(rest) >= length(part[n]) && substr(rest, length(rest) - length(part[n]) + 1) == part[n]
    }
    FNR == NR { sub(/[ \t]+$/, ""); out[++n_out] = $0; next }
    {
        exp_line[++n_exp] = $1; exp_text[n_exp] = substr($0, length($1) + 2)
    }
    END {
        pos = 0; bad = 0
        for (e = 1; e <= n_exp; e++) {
            x = exp_text[e]; found = 0
            for (k = pos + 1; k <= n_out; k++) if (matches(out[k], x)) { found = k; break }
            if (found) { pos = found; continue }
            near = 0
            for (k = pos + 1; k <= n_out && !near; k++) if ((fix = counterpart(out[k], x)) != "") near = k
            if (near && refresh) {
                printf "R\t%d\t%s\n", exp_line[e], fix; pos = near; continue
            }
            bad = 1
            if (near) {
                printf "%s:%d: a figure changed\n    the doc says: %s\n    the command:  %s\n", file, exp_line[e], x, out[near]
                pos = near
            } else
                printf "%s:%d: not in the output: %s\n", file, exp_line[e], x
        }
        if (!bad) print "ok"
    }' "$tmp/out" "$tmp/expect"
}

ran=0 failed=0 skipped=0
: >"$tmp/replace"
cmd="" cmd_file="" cmd_line="" kind=run arg=""
# Runs the pending command and compares its expected lines.
finish() {
    [ -n "$cmd" ] || return 0
    local run=$cmd rel=${cmd_file#"$root"/} status result
    if [ "$kind" = manual ] || { [ $quick = 1 ] && [ "$kind" = long ]; }; then
        skipped=$((skipped + 1))
        echo "-- $rel:$cmd_line: not run ($kind${arg:+: $arg}): $cmd"
        cmd="" ; : >"$tmp/expect"; return 0
    fi
    if [ $quick = 1 ] && [ "$kind" = quick ]; then
        run=$arg
        : >"$tmp/expect"
    fi
    # build/... and a build directory named "build" are the build given.
    [ -z "$build" ] || run=$(sed -E "s#(^|[ =|;&(])build(/|$| )#\\1$build\\2#g" <<<"$run")
    echo "== $rel:$cmd_line: $run"
    ran=$((ran + 1))
    (cd "$root" && timeout 3600 bash -o pipefail -c "$run") >"$tmp/out" 2>"$tmp/err" </dev/null
    status=$?
    if [ $status -ne 0 ]; then
        failed=$((failed + 1))
        echo "$rel:$cmd_line: exit status $status"
        tail -n 5 "$tmp/err" | sed 's/^/    /'
    else
        result=$(compare "$rel")
        if [ "$result" != ok ]; then
            grep '^R' <<<"$result" | cut -f2- | sed "s#^#$cmd_file\t#" >>"$tmp/replace"
            if grep -qv '^R\|^ok$' <<<"$result"; then
                failed=$((failed + 1))
                grep -v '^R\|^ok$' <<<"$result"
            fi
        fi
    fi
    cmd=""
    : >"$tmp/expect"
}

: >"$tmp/expect"
for f in "${files[@]}"; do
    parse "$f" >"$tmp/records"
    while IFS=$'\t' read -r type file line text rest; do
        case $type in
        B) finish; kind=$text arg=$rest ;;
        C) finish; cmd=$text cmd_file=$file cmd_line=$line ;;
        E) printf '%s\t%s\n' "$line" "$text" >>"$tmp/expect" ;;
        X)
            finish
            failed=$((failed + 1))
            echo "${file#"$root"/}:$line: a command with no check line before its block: $text"
            ;;
        esac
    done <"$tmp/records"
    finish
done

if [ $refresh = 1 ] && [ -s "$tmp/replace" ]; then
    cut -f1 "$tmp/replace" | sort -u | while read -r f; do
        awk -F'\t' -v f="$f" 'FNR == NR { if ($1 == f) new[$2] = $3; next }
            FNR in new { print "    " new[FNR]; next } { print }' "$tmp/replace" "$f" >"$f.tmp" && mv "$f.tmp" "$f"
        echo "refreshed: ${f#"$root"/} ($(awk -F'\t' -v f="$f" '$1 == f' "$tmp/replace" | wc -l) lines)"
    done
fi
echo "docs: $ran commands run, $skipped not run, $failed failed ($(uname -m), $(nproc) cores, $(date -u +%Y-%m-%d))"
[ $failed -eq 0 ]
