#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, and only those:
#   run      building and running the program and recjoin-cli
#   windows  run's, and the mingw-w64 cross toolchains for the Windows builds
#   test     run's and windows', and every tool the tests use
#   package  windows', and what makes the .deb and the Windows installer
#   bench    windows', and what the benchmarks use (ffmpeg, Wine)
#   screenshot  run's, and a virtual X display
#   load     what keeps the cores busy while scripts/load-test.sh runs a target
# Several purposes may be given. Idempotent: does nothing when everything is
# present, otherwise runs apt-get update once and installs what is missing.
# Usage: install-deps.sh PURPOSE...
set -euo pipefail

run=(
    g++ cmake ninja-build make pkg-config
    # the window, Qt's Chinese catalogue for its dialogs, a font for the
    # Chinese texts, and Qt's plugin for a Wayland session
    qt6-base-dev libgl-dev fonts-wqy-microhei qt6-translations-l10n qt6-wayland
    # recjoin-cli --trash-inputs: the desktop's trash, with GLib's mount table
    libglib2.0-dev
    # the desktop's D-Bus buses: tried at start-up, and the dock's progress
    # and the sleep inhibitor, through the library Qt's own D-Bus uses
    libdbus-1-dev
)
# the cross toolchains, and GoogleTest's source, which the x86 tree builds
# its window tests from (make package, make check-x86)
windows=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest)
test=(
    libgtest-dev libgmock-dev
    # the window-frame test: the window on a virtual X display under a
    # window manager (xprop tells when it is up)
    xvfb xauth openbox x11-utils
    # the engine tests cross-built for Windows and run under Wine
    wine64
    # the engine and core tests as 32-bit x86 programs, run through qemu
    g++-multilib qemu-user
    # the Windows installer's test
    nsis
    # the package test (CPack's shared-library depends need file; man-db
    # and groff render and check the manual pages)
    dpkg-dev desktop-file-utils file lintian man-db groff-base appstream
    # the window on a headless Wayland compositor
    weston
    # the dock-progress and sleep-inhibitor test: a private session bus with
    # the desktop portal and logind mocked
    dbus python3-dbusmock
    # a FAT32 volume for --trash-inputs' refusal of a file too large for it
    dosfstools
    # a small ext4 image, with blocks kept for root, for the room root sees
    e2fsprogs
    # ACLs on inputs and folders, for the access a join's output is given
    acl
)
package=(nsis dpkg-dev file)
bench=(ffmpeg wine64)
screenshot=(xvfb xauth)
load=(stress-ng)

[ $# -gt 0 ] || set -- test
packages=()
for purpose in "$@"; do
    case "$purpose" in
    run) packages+=("${run[@]}") ;;
    windows) packages+=("${run[@]}" "${windows[@]}") ;;
    test) packages+=("${run[@]}" "${windows[@]}" "${test[@]}") ;;
    package) packages+=("${run[@]}" "${windows[@]}" "${package[@]}") ;;
    bench) packages+=("${run[@]}" "${windows[@]}" "${bench[@]}") ;;
    screenshot) packages+=("${run[@]}" "${screenshot[@]}") ;;
    load) packages+=("${load[@]}") ;;
    *)
        echo "usage: install-deps.sh run|windows|test|package|bench|screenshot|load..." >&2
        exit 2
        ;;
    esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    # Captured, not piped into grep -q: under pipefail an early grep exit
    # could fail the pipeline by SIGPIPE and take a present package as missing.
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps ($*): installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
