#!/usr/bin/env bash
# Cross-builds recjoin-cli.exe with mingw-w64, checks that it is a console
# program, and runs the command-line table under Wine.
# Usage: run-cli-table.sh SOURCE_DIR BUILD_DIR PREFIX_DIR WERROR(0|1)
set -euo pipefail
source "$(dirname "$0")/cross-build.sh" "$@"
cross_build recjoin-cli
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
