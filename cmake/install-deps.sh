#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
# clang-format-14: the version the sources are formatted with (make format-check);
# valgrind: the solver's memory check in the tests; clang: the fuzz targets
# (libFuzzer) and their fixed runs in make test.
pkgs=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev procps zlib1g-dev clang-format-14 valgrind clang)
missing=()
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in "${pkgs[@]}"; do
    installed "$p" || missing+=("$p")
done
# Wanted, not required: the brick's cross compiler and emulator (without them
# the brick build is unavailable) and a browser for the scan pages' rendering
# test. Their tests report themselves skipped when these are missing.
# Each group is tried once per machine: a failure is remembered, so builds
# stay quick.
stamps=$(bash "$(dirname "$0")/cache-dir.sh")
groups=(cross browser)
declare -A group_pkgs=([cross]="g++-arm-linux-gnueabi qemu-user" [browser]="chromium")
declare -A group_what=([cross]="brick build and tests" [browser]="scan page rendering test")
declare -A group_missing=()
wanted=0
for grp in "${groups[@]}"; do
    [ -e "$stamps/$grp-unavailable" ] && continue
    for p in ${group_pkgs[$grp]}; do
        installed "$p" || group_missing[$grp]+="$p "
    done
    [ -n "${group_missing[$grp]:-}" ] && wanted=1
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# The real busybox of an ARM Debian, for the process lookup's test under
# qemu-arm: unpacked into the cache, never installed. Fetched after the
# packages, which bring qemu-arm; a failed fetch is tried again on the next
# run, so a machine that was offline once is not left without the test.
fetch_busybox() {
    local bb="$stamps/busybox-armel" tmp
    command -v qemu-arm >/dev/null 2>&1 || return 0
    [ -x "$bb/bin/busybox" ] && return 0
    mkdir -p "$stamps"
    tmp=$(mktemp -d)
    echo "fetching busybox-static:armel for the brick's process lookup test"
    if { dpkg --print-foreign-architectures | grep -qx armel || $sudo dpkg --add-architecture armel; } \
        && $sudo apt-get update -q >/dev/null \
        && (cd "$tmp" && apt-get download -q busybox-static:armel) \
        && dpkg-deb -x "$tmp"/busybox-static_*.deb "$tmp/x" && mkdir -p "$bb/bin" \
        && cp "$tmp/x/bin/busybox" "$bb/bin/busybox"; then
        :
    else
        echo "warning: busybox-static:armel not fetched; its test is skipped (tried again on the next run)" >&2
    fi
    rm -rf "$tmp"
}
if [ -n "$sudo" ] && ! command -v sudo >/dev/null 2>&1; then
    # Installing needs root: say what, rather than fail on a missing sudo.
    if [ ${#missing[@]} -gt 0 ]; then
        echo "install-deps: neither root nor sudo; as root run: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    [ $wanted -eq 0 ] || echo "warning: neither root nor sudo; ${group_missing[*]}not installed" >&2
    exit 0
fi
if [ ${#missing[@]} -eq 0 ] && [ $wanted -eq 0 ]; then
    fetch_busybox
    exit 0
fi
$sudo apt-get update -q || [ ${#missing[@]} -eq 0 ]
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
for grp in "${groups[@]}"; do
    [ -n "${group_missing[$grp]:-}" ] || continue
    # shellcheck disable=SC2086 # the group's package names, split on purpose
    echo "installing for the ${group_what[$grp]}: ${group_missing[$grp]}"
    if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q ${group_missing[$grp]}; then
        echo "warning: ${group_missing[$grp]}not installed; ${group_what[$grp]} unavailable (rm $stamps/$grp-unavailable to retry)" >&2
        mkdir -p "$stamps" && touch "$stamps/$grp-unavailable"
    fi
done
fetch_busybox
