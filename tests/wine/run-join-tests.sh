#!/usr/bin/env bash
# Runs the engine test programs of the x64 mingw-w64 tree (join_tests.exe,
# form_tests.exe, cli_tests.exe, as tests/CMakeLists.txt lists them) under
# Wine.
# Usage: run-join-tests.sh SOURCE_DIR TREE PREFIX_DIR
set -euo pipefail
source "$(dirname "$0")/windows-tree.sh" "$@"
tests=$(engine_tests)
mapfile -t tests <<<"$tests"

source "$(dirname "$0")/wine-env.sh" "$prefix"
# One server for all the programs, stopped on every exit.
wine_keep_server
trap wine_stop EXIT
status=0
for test in "${tests[@]}"; do
    wine_run "$test" --gtest_color=no || status=$?
done
exit "$status"
