#!/usr/bin/env bash
# Prints the project's cache folder: what cmake/install-deps.sh fetched and
# its stamps, and where the build looks for them (tests/brick/CMakeLists.txt).
# XDG_CACHE_HOME when it names an absolute path (a relative or empty one is
# ignored, as the XDG rule asks), else ~/.cache.
case ${XDG_CACHE_HOME:-} in
/*) echo "$XDG_CACHE_HOME/tqxsolver" ;;
*) echo "$HOME/.cache/tqxsolver" ;;
esac
