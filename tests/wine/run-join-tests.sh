#!/usr/bin/env bash
# Runs the engine test programs of the x64 mingw-w64 tree (join_tests.exe,
# core_tests.exe, form_tests.exe, cli_tests.exe, as tests/CMakeLists.txt
# lists them) under Wine, side by side.
# Usage: run-join-tests.sh SOURCE_DIR TREE PREFIX_DIR
set -euo pipefail
source "$(dirname "$0")/windows-tree.sh" "$@"
tests=$(engine_tests)
mapfile -t tests <<<"$tests"

source "$(dirname "$0")/wine-env.sh" "$prefix"
# One server for all the programs, stopped on every exit. They run side by
# side, each into a log of its own printed when it ends: most of their time
# under Wine is spent waiting, not computing.
wine_keep_server
logs=$(mktemp -d)
trap 'wine_stop; rm -rf "$logs"' EXIT
runs=()
for test in "${tests[@]}"; do
    wine_run "$test" --gtest_color=no >"$logs/${test##*/}" 2>&1 &
    runs+=("$!:${test##*/}")
done
status=0
for run in "${runs[@]}"; do
    result=0
    wait "${run%%:*}" || result=$?
    [ "$result" = 0 ] || status=$result
    echo "=== ${run#*:}: exit status $result"
    cat "$logs/${run#*:}"
done
exit "$status"
