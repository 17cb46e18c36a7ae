#!/usr/bin/env bash
# Where one state's instructions and misses go on the brick: scramble I of a
# states file solved to the length stop by brick_figures under the memory
# model (tests/brick/cache_plugin.c, profile=), the counts named after the
# functions and objects of the unstripped binary. Prints per function the
# instructions and instruction-fetch misses, and per data object (a table, the
# heap, the stack) the reads, read misses and TLB misses; a 32-byte line of
# the program's own data (a 4 KB page of the heap and stack) is named after
# the object its first byte belongs to, or that starts in it.
# The start-up is counted too (it is not subtracted).
#
#   tests/brick/profile.sh [-f STATES] [-t TOP] CROSS_BUILD_DIR I
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../cmake/script_util.sh"
script_help "usage: tests/brick/profile.sh [-f STATES] [-t TOP] CROSS_BUILD_DIR I
  -f STATES   the states file (default bench/states1000.txt)
  -t TOP      rows per table (1..1000, default 25)
  I           the state's line number, from 0

Where state I's instructions, cache misses and TLB misses go on the brick's
memory model, by function and by data object.
example: tests/brick/profile.sh build-brick 52" "$@"
states=$here/../../bench/states1000.txt
top=25
while [ $# -gt 2 ]; do
    case $1 in
    -f) states=$2; shift 2 ;;
    -t) top=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -eq 2 ] || script_fail 2 "CROSS_BUILD_DIR and I needed, after the options"
need_number -t "$top" 1 1000
need_number I "$2" 0 1000000
need_file -f "$states"
need_dir CROSS_BUILD_DIR "$1"
build=$(cd "$1" && pwd)
need_built "$build" tests/brick/brick_figures
figures=$build/tests/brick/brick_figures
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tqx-profile-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

gcc -shared -fPIC -O2 -o "$tmp/libp.so" "$here/cache_plugin.c"
qemu-arm -cpu arm926 -r 2.6.33 -plugin "$tmp/libp.so,profile=$tmp/prof" -d plugin -D "$tmp/log" \
    "$figures" state "$states" "$2" 2000000 >"$tmp/out"
echo "state $2: $(cat "$tmp/out"); $(grep -m 1 '^insns:' "$tmp/log")"
# Symbols with a size, by address: "address size name".
arm-linux-gnueabi-nm -t d -C -S --defined-only "$figures" | awk 'NF >= 4 && $3 ~ /^[tTwWrRdDbB]$/ {
        name = $4; for (i = 5; i <= NF; i++) name = name " " $i
        printf "%d %d %s\n", $1 + 0, $2 + 0, name }' | sort -n >"$tmp/syms"
end_bss=$(arm-linux-gnueabi-nm -t d "$figures" | awk '$3 == "_end" { print $1 + 0 }')
awk -v end_bss="$end_bss" -v out="$tmp" '
    FNR == NR { a[n] = $1; z[n] = $2; $1 = ""; $2 = ""; nm[n] = substr($0, 3); n++; next }
    # The object holding address x, or starting within [x, x + span).
    function name(x, span,    lo, hi, mid) {
        lo = 0; hi = n - 1
        while (lo < hi) { mid = int((lo + hi + 1) / 2); if (a[mid] <= x) lo = mid; else hi = mid - 1 }
        if (a[lo] <= x && x < a[lo] + z[lo]) return nm[lo]
        if (lo + 1 < n && a[lo + 1] < x + span) return nm[lo + 1]
        if (x >= 1073741824) return "(stack, and the emulator'"'"'s mappings)"
        if (x >= end_bss) return "(heap and mappings)"
        return "(other)"
    }
    $1 == "i" { f = name($2 + 0, 4); ins[f] += $3; im[f] += $4; ti += $3 }
    $1 == "d" { o = name($2 + 0, $2 + 0 < 8388608 ? 32 : 4096); rd[o] += $3; rm[o] += $4; tl[o] += $5; trm += $4; ttl += $5 }
    END {
        for (f in ins) printf "%d\t%5.1f%%\t%d\t%s\n", ins[f], 100 * ins[f] / ti, im[f], f >(out "/f")
        for (o in rd) printf "%d\t%d\t%5.1f%%\t%d\t%5.1f%%\t%s\n", rm[o] + tl[o], rd[o], 100 * rm[o] / trm, tl[o], 100 * tl[o] / ttl, o >(out "/d")
    }' "$tmp/syms" "$tmp/prof"
echo "instructions  share  I misses  function"
sort -t "$(printf '\t')" -k1,1nr "$tmp/f" | head -n "$top" | awk -F '\t' '{ printf "%12d %6s %9d  %s\n", $1, $2, $3, $4 }'
echo
echo "       reads  read misses  share  TLB misses  share  data"
sort -t "$(printf '\t')" -k1,1nr "$tmp/d" | head -n "$top" | awk -F '\t' '{ printf "%12d %12d %6s %11d %6s  %s\n", $2, $1 - $4, $3, $4, $5, $6 }'
