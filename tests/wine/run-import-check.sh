#!/usr/bin/env bash
# Holds the load-time imports of the shipped Windows executables of the x64
# and x86 trees (recjoin.exe, recjoin-cli.exe and the installer's
# path_entry.exe) to what Windows 7 SP1 has. First the check itself, on
# probes: a call Windows 7 has passes; one the headers declare only for a
# later Windows, and one the rules refuse by name, fail with their reasons.
# Usage: run-import-check.sh SOURCE_DIR X64_TREE X86_TREE PREFIX_DIR
set -euo pipefail
here=$(dirname "$0")
rules=$1/packaging/windows/windows7-imports.txt
check=$1/scripts/check-windows-imports.sh

probes=$(mktemp -d)
trap 'rm -rf "$probes"' EXIT
export RECJOIN_HEADER_LISTS=$probes
fail() {
    echo "FAILED: $*"
    exit 1
}
# probe NAME: the probe built for x64 as the headers of Windows 10 see it.
probe() {
    x86_64-w64-mingw32-gcc -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -D"PROBE_$1" \
        -o "$probes/$1.exe" "$here/import-probe.c"
    echo "$probes/$1.exe"
}
out=$(bash "$check" "$rules" "$(probe WINDOWS7)") || fail "a Windows 7 call is refused: $out"
out=$(bash "$check" "$rules" "$(probe WINDOWS10)") && fail "a Windows 10 call passes: $out"
grep -q 'user32.dll GetDpiForWindow: the headers declare it for _WIN32_WINNT 0x0A00, not 0x0601 (winuser.h:[0-9]*)' <<<"$out" ||
    fail "GetDpiForWindow refused without its reason: $out"
out=$(bash "$check" "$rules" "$(probe UNGUARDED)") && fail "a call the rules refuse passes: $out"
grep -q 'kernel32.dll GetSystemTimePreciseAsFileTime: refused: Windows 8 and later' <<<"$out" ||
    fail "GetSystemTimePreciseAsFileTime refused without its reason: $out"
echo "import check: a Windows 7 call passes; GetDpiForWindow and GetSystemTimePreciseAsFileTime are refused, each with its reason"

exes=()
for arch in x64 x86; do
    dir=$2
    [ "$arch" = x86 ] && dir=$3
    RECJOIN_WINDOWS_ARCH=$arch
    source "$here/windows-tree.sh" "$1" "$dir" "$4"
    shipped=(win32/recjoin.exe cli/recjoin-cli.exe packaging/windows/path_entry.exe)
    need "${shipped[@]}"
    exes+=("${shipped[@]/#/$build/}")
done
exec bash "$check" "$rules" "${exes[@]}"
