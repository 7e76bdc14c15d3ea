#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running recjoin
# need. Idempotent: does nothing when everything is present, otherwise runs
# apt-get update once and installs what is missing. With --bench, also what
# only the benchmarks use (ffmpeg, for cli_bench's peer run), which `make
# run` and `make test` do without.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build make pkg-config
    # tests
    libgtest-dev libgmock-dev
    # the window, and Qt's Chinese catalogue for its dialogs
    qt6-base-dev libgl-dev fonts-wqy-microhei qt6-translations-l10n
    # make screenshot and the window-frame test: the window on a virtual X
    # display, there under a window manager (xprop tells when it is up)
    xvfb xauth openbox x11-utils
    # the engine tests cross-built for Windows and run under Wine; the x86
    # Windows build
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine64
    # the engine and core tests as 32-bit x86 programs, run through qemu
    g++-multilib qemu-user
    # the Windows installer
    nsis
    # the .deb package and its check (CPack's shared-library depends need file;
    # man-db renders the manual page)
    dpkg-dev desktop-file-utils file lintian man-db appstream
    # the window on a headless Wayland compositor, and Qt's plugin for it
    weston qt6-wayland
    # the dock-progress and sleep-inhibitor test: a private session bus with
    # the desktop portal and logind mocked
    dbus python3-dbusmock
    # recjoin-cli --trash-inputs: the desktop's trash through GIO; a FAT32
    # volume for its refusal of a file too large for it
    libglib2.0-dev dosfstools
)
if [ "${1:-}" = "--bench" ]; then
    packages+=(ffmpeg)
elif [ $# -gt 0 ]; then
    echo "usage: install-deps.sh [--bench]" >&2
    exit 2
fi

missing=()
for p in "${packages[@]}"; do
    # Captured, not piped into grep -q: under pipefail an early grep exit
    # could fail the pipeline by SIGPIPE and take a present package as missing.
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
