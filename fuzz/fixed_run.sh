#!/bin/sh
# One fixed run of a fuzz target, as make test runs it:
#   fixed_run.sh DIR TARGET RUNS [OPTION...] CORPUS...
# RUNS executions from seed 1, starting from an empty DIR/new (where the
# fuzzer keeps what it finds) and the corpora given, so every run of one build
# is the same run; an input that fails a check is written to DIR.
dir=$1 target=$2 runs=$3
shift 3
rm -rf "$dir" && mkdir -p "$dir/new" || exit 1
exec "$target" -seed=1 -runs="$runs" -print_final_stats=1 -artifact_prefix="$dir/" "$dir/new" "$@"
