#!/usr/bin/env bash
# Checks that the x64 tree's recjoin-cli.exe is a console program, and runs
# the command-line table over it under Wine.
# Usage: run-cli-table.sh SOURCE_DIR TREE PREFIX_DIR
set -euo pipefail
source "$(dirname "$0")/windows-tree.sh" "$@"
need cli/recjoin-cli.exe
exe="$build/cli/recjoin-cli.exe"
# Captured first: grep -q at the end of a pipeline under pipefail could count
# objdump's SIGPIPE as a failure.
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
if ! grep -q '^Subsystem.*(Windows CUI)' <<<"$headers"; then
    echo "FAILED: recjoin-cli.exe is not a console program"
    exit 1
fi
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name' || true)
if grep -qiE 'libstdc|libgcc|libwinpthread' <<<"$dlls"; then
    echo "FAILED: recjoin-cli.exe needs the toolchain's DLLs: $dlls"
    exit 1
fi
exec bash "$(dirname "$0")/../cli/cli-table.sh" --wine "$exe" "$prefix"
