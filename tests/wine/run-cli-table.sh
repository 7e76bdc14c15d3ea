#!/usr/bin/env bash
# Cross-builds recjoin-cli.exe with mingw-w64, checks that it is a console
# program, and runs the command-line table under Wine.
# Usage: run-cli-table.sh SOURCE_DIR BUILD_DIR PREFIX_DIR WERROR(0|1)
set -euo pipefail
src=$1
build=$2
werror=$4
exec </dev/null

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$src" -B "$build" -G Ninja --toolchain "$src/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Debug -DRECJOIN_BUILD_UI=OFF -DRECJOIN_BUILD_BENCH=OFF \
        -DRECJOIN_WERROR="$werror" -DRECJOIN_GTEST_SOURCE=/usr/src/googletest
fi
cmake --build "$build" --target recjoin-cli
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
exec bash "$(dirname "$0")/../cli/cli-table.sh" --wine "$exe" "$3"
