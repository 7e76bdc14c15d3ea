#!/usr/bin/env bash
# Builds the engine's, the core's, the window core's and the command line's
# tests (the last runs RunCli in process over its table) as 32-bit x86
# Linux programs (g++-multilib) in a small build tree of their own, and runs
# them (the 4 GiB join included) through qemu-i386, each program as one
# process, side by side. The program recjoin-cli itself is left out: it
# links GIO for the trash, which has no 32-bit build here. UBSan is on, so
# an offset or size that wraps stops the test; ASan is off, as its shadow
# memory does not run under qemu-user.
# Usage: run-m32-tests.sh SOURCE_DIR BUILD_DIR WERROR(0|1)
set -euo pipefail
src=$1
build=$2
werror=$3
exec </dev/null

if [ ! -f "$build/build.ninja" ]; then
    CXXFLAGS="-fsanitize=undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
        LDFLAGS="-fsanitize=undefined" \
        cmake -S "$src" -B "$build" -G Ninja --toolchain "$src/cmake/linux-i386.cmake" \
        -DCMAKE_BUILD_TYPE=Debug -DRECJOIN_BUILD_UI=OFF -DRECJOIN_BUILD_BENCH=OFF \
        -DRECJOIN_WERROR="$werror" -DRECJOIN_GTEST_SOURCE=/usr/src/googletest
fi
cmake --build "$build" --target join_tests core_tests form_tests cli_tests
qemu=$(command -v qemu-i386)
echo "m32: $(file -b "$build/tests/join/join_tests" | cut -d, -f1-2), run through $("$qemu" --version | head -1)"

logs=$build/logs
rm -rf "$logs"
mkdir -p "$logs"
"$qemu" "$build/tests/join/join_tests" --gtest_color=no >"$logs/join_tests" 2>&1 &
join=$!
"$qemu" "$build/tests/core/core_tests" --gtest_color=no >"$logs/core_tests" 2>&1 &
core=$!
"$qemu" "$build/tests/form/form_tests" --gtest_color=no >"$logs/form_tests" 2>&1 &
form=$!
"$qemu" "$build/tests/cli/cli_tests" --gtest_color=no >"$logs/cli_tests" 2>&1 &
clirun=$!
status=0
for run in join_tests:$join core_tests:$core form_tests:$form cli_tests:$clirun; do
    result=0
    wait "${run#*:}" || result=$?
    name=${run%:*}
    echo "=== ${name} (32-bit, under qemu-i386): exit status $result"
    # Whole logs of a failure; otherwise the summary lines.
    if [ "$result" != 0 ]; then
        cat "$logs/$name"
        status=1
    else
        grep -hE '^\[  (PASSED|SKIPPED) |^\[==========\]|passed, ' "$logs/$name" || true
    fi
done
exit "$status"
