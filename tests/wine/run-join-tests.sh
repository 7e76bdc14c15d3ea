#!/usr/bin/env bash
# Cross-builds join_tests.exe, form_tests.exe and cli_tests.exe with
# mingw-w64 and runs them under Wine.
# Usage: run-join-tests.sh SOURCE_DIR BUILD_DIR PREFIX_DIR WERROR(0|1)
set -euo pipefail
source "$(dirname "$0")/cross-build.sh" "$@"
cross_build join_tests core_tests form_tests cli_tests

source "$(dirname "$0")/wine-env.sh" "$prefix"
# One server for all the programs, stopped on every exit.
wine_keep_server
trap wine_stop EXIT
status=0
wine_run "$build/tests/join/join_tests.exe" --gtest_color=no || status=$?
wine_run "$build/tests/core/core_tests.exe" --gtest_color=no || status=$?
wine_run "$build/tests/form/form_tests.exe" --gtest_color=no || status=$?
wine_run "$build/tests/cli/cli_tests.exe" --gtest_color=no || status=$?
exit "$status"
