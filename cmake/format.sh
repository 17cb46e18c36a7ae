#!/usr/bin/env bash
# The C and C++ sources of the repository against its .clang-format:
#   cmake/format.sh          lists every difference (file:line:column) and fails on any
#   cmake/format.sh --fix    rewrites the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."
# The version the tree is formatted with: others break lines differently.
tool=${CLANG_FORMAT:-clang-format-14}
command -v "$tool" >/dev/null || { echo "format: $tool missing (cmake/install-deps.sh installs it)" >&2; exit 1; }
# Tracked files and new ones not ignored, as long as they exist.
list=$(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' '*.c') \
    || { echo "format: not a git checkout" >&2; exit 1; }
files=()
for f in $list; do
    [ -f "$f" ] && files+=("$f")
done
if [ "${1:-}" = --fix ]; then
    exec "$tool" -i "${files[@]}"
fi
if ! "$tool" --dry-run --Werror "${files[@]}"; then
    echo "format: the files above differ from .clang-format (cmake/format.sh --fix rewrites them)" >&2
    exit 1
fi
