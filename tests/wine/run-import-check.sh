#!/usr/bin/env bash
# Holds the load-time imports of the shipped Windows executables of the x64
# and x86 trees (recjoin.exe, recjoin-cli.exe and the installer's
# path_entry.exe) to the allow-list of what Windows 7 SP1 has.
# Usage: run-import-check.sh SOURCE_DIR X64_TREE X86_TREE PREFIX_DIR
set -euo pipefail
here=$(dirname "$0")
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
exec bash "$1/scripts/check-windows-imports.sh" "$1/packaging/windows/windows7-imports.txt" "${exes[@]}"
