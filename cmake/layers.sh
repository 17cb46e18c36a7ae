#!/usr/bin/env bash
# The layers' order, checked: cube <- solver <- colour <- host, each using
# only those below it, and the stand-in robot only the cube and the protocol.
# Fails when a folder includes a header of a higher layer, or when a layer's
# library needs a symbol that only a higher layer's library defines.
#
#   cmake/layers.sh SOURCE_DIR NM LIB_CUBE LIB_SOLVER LIB_COLOUR LIB_HOST LIB_ROBOT...
set -uo pipefail
src=$1 nm=$2
shift 2
layers=(cube solver colour host)
libs=("$1" "$2" "$3" "$4")
shift 4
robot_libs=("$@")
fail=0

# Headers: a layer may include its own and lower layers' headers only.
for i in "${!layers[@]}"; do
    above=$(printf '%s\n' "${layers[@]:i+1}" robot scanview tablegen bench fuzz tests | paste -sd '|')
    hits=$(grep -n -E "^#include \"($above)/" "$src/${layers[i]}"/*.cpp "$src/${layers[i]}"/*.h 2>/dev/null)
    if [ -n "$hits" ]; then
        echo "${layers[i]}/ includes a header of a higher layer:"
        echo "$hits" | sed "s|^$src/|  |"
        fail=1
    fi
done
hits=$(grep -n -E '^#include "(solver|colour|scanview|tablegen|bench|fuzz|tests)/|^#include "host/' "$src"/robot/*.cpp "$src"/robot/*.h 2>/dev/null \
    | grep -v '#include "host/protocol.h"')
if [ -n "$hits" ]; then
    echo "robot/ uses more of the solver than cube/ and host/protocol.h:"
    echo "$hits" | sed "s|^$src/|  |"
    fail=1
fi

# Symbols: strong definitions (not the weak copies of inline functions that
# any object may carry) and undefined references of each library.
defined() { "$nm" -g --defined-only "$1" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBRCGS]$/ { print $3 }' | sort -u; }
needed() { "$nm" -g -u "$1" 2>/dev/null | awk 'NF >= 2 { print $NF }' | sort -u; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in "${!libs[@]}"; do
    defined "${libs[i]}" > "$tmp/def$i"
    needed "${libs[i]}" > "$tmp/use$i"
done
check() { # name, needed-file, lowest forbidden layer index
    local name=$1 use=$2 from=$3 j
    for ((j = from; j < ${#libs[@]}; j++)); do
        # Needed, defined up there, and not defined in the library itself or below.
        bad=$(comm -12 "$use" "$tmp/def$j")
        for ((k = 0; k < from; k++)); do
            [ -n "$bad" ] && bad=$(comm -23 <(echo "$bad") "$tmp/def$k")
        done
        if [ -n "$bad" ]; then
            echo "$name needs symbols that only ${layers[j]}/ defines:"
            echo "$bad" | head -n 10 | sed 's/^/  /'
            fail=1
        fi
    done
}
for i in "${!libs[@]}"; do
    check "${layers[i]}/" "$tmp/use$i" $((i + 1))
done
for l in "${robot_libs[@]}"; do
    needed "$l" > "$tmp/robot"
    check "robot/ ($(basename "$l"))" "$tmp/robot" 1
done
[ "$fail" -eq 0 ] && echo "layers: cube <- solver <- colour <- host, robot on cube; no include or symbol against the order"
exit "$fail"
