#!/usr/bin/env bash
# Runs the engine test programs (the engine's, the core's, the window
# core's and the command line's, which runs RunCli in process over its
# table; as tests/CMakeLists.txt lists them) of the 32-bit x86 Linux tree
# that `make test-m32` builds with g++-multilib, through qemu-i386 (the
# 4 GiB join included), each program as one process, side by side. The
# program recjoin-cli itself is left out: it links GIO for the trash, which
# has no 32-bit build here. UBSan is on, so an offset or size that wraps
# stops the test; ASan is off, as its shadow memory does not run under
# qemu-user.
# Usage: run-m32-tests.sh TREE
set -euo pipefail
build=$1
exec </dev/null

built() {
    echo "FAILED: the 32-bit tree $build lacks $1: \`make test-m32\` builds it" >&2
    exit 1
}
[ -f "$build/engine-tests.txt" ] || built engine-tests.txt
mapfile -t tests <"$build/engine-tests.txt"
for test in "${tests[@]}"; do
    [ -f "$test" ] || built "${test#"$build"/}"
done
qemu=$(command -v qemu-i386)
echo "m32: $(file -b "${tests[0]}" | cut -d, -f1-2), run through $("$qemu" --version | head -1)"

logs=$build/logs
rm -rf "$logs"
mkdir -p "$logs"
runs=()
for test in "${tests[@]}"; do
    name=${test##*/}
    "$qemu" "$test" --gtest_color=no >"$logs/$name" 2>&1 &
    runs+=("$name:$!")
done
status=0
for run in "${runs[@]}"; do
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
