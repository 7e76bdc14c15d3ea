#!/usr/bin/env bash
# Cross-builds the shipped Windows executables for x64 and x86 (recjoin.exe,
# recjoin-cli.exe and the installer's path_entry.exe) and holds the
# load-time imports of all six to the allow-list of what Windows 7 SP1 has.
# Usage: run-import-check.sh SOURCE_DIR X64_BUILD_DIR X86_BUILD_DIR PREFIX_DIR WERROR(0|1)
set -euo pipefail
here=$(dirname "$0")
exes=()
for arch in x64 x86; do
    dir=$2
    [ "$arch" = x86 ] && dir=$3
    RECJOIN_WINDOWS_ARCH=$arch
    source "$here/cross-build.sh" "$1" "$dir" "$4" "$5"
    cross_build recjoin recjoin-cli path_entry
    exes+=("$build/win32/recjoin.exe" "$build/cli/recjoin-cli.exe" "$build/packaging/windows/path_entry.exe")
done
exec bash "$1/scripts/check-windows-imports.sh" "$1/packaging/windows/windows7-imports.txt" "${exes[@]}"
