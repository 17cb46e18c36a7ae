#!/usr/bin/env bash
# Fails when the brick's binary holds an instruction its ARMv5TE processor
# lacks (ARMv6 and later: exclusive loads and stores, barriers, byte reversal
# and extension, wide moves, bit fields). The emulator traps such an
# instruction only on the paths the tests take; this reads all the code.
#
#   armv5.sh OBJDUMP BINARY       (the unstripped binary: data stays data)
set -euo pipefail
found=$("$1" -d "$2" | awk '$3 ~ /^(ldrex|strex|clrex|dmb|dsb|isb|rev|rev16|revsh|uxt|sxt|movw|movt|ubfx|sbfx|bfi|bfc|mls|sdiv|udiv)/' | head -n 5)
[ -z "$found" ] || { echo "instructions the brick lacks:"; echo "$found"; exit 1; }
echo "no instruction beyond ARMv5TE in $2"
