#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
pkgs=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev procps)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The brick's cross compiler and emulator: wanted, not required. Without them
# the brick build is unavailable and its tests report themselves skipped.
cross=(g++-arm-linux-gnueabi qemu-user)
cross_missing=()
for p in "${cross[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || cross_missing+=("$p")
done
# Tried once per machine: a failure is remembered, so builds stay quick.
stamp="${XDG_CACHE_HOME:-$HOME/.cache}/tqxsolver/cross-unavailable"
[ -e "$stamp" ] && cross_missing=()
[ ${#missing[@]} -eq 0 ] && [ ${#cross_missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -q || [ ${#missing[@]} -eq 0 ]
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
if [ ${#cross_missing[@]} -gt 0 ]; then
    echo "installing for the brick: ${cross_missing[*]}"
    if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${cross_missing[@]}"; then
        echo "warning: ${cross_missing[*]} not installed; brick build and tests unavailable (rm $stamp to retry)" >&2
        mkdir -p "$(dirname "$stamp")" && touch "$stamp"
    fi
fi
