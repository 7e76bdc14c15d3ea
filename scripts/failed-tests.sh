#!/usr/bin/env bash
# Names what failed in a test run's log, so that the reason of a red run is
# in its last lines, below any other summary: ctest's failed and timed-out
# tests, and inside them the GoogleTest cases, QtTest functions and check
# parts that failed. Prints nothing when the log names no failure.
# Usage: failed-tests.sh LOG
set -euo pipefail
[ -f "$1" ] || exit 0
# ctest:     " 12/237 Test  #77: cli.table ...***Failed   24.95 sec"
# GoogleTest: "[  FAILED  ] Rows/CliRun.Run/3, where GetParam() = ..."
# QtTest:    "FAIL!  : TScenarioTest::EveryScenario(ClearMidJoin) ..."
# scripts:   "check-x86: cli table: FAILED (status 1) after 20 s"
failed=$(tr -d '\r' <"$1" | grep -E -e '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*' \
    -e '^\[  FAILED  \] [^0-9]' -e '^FAIL! ' -e '^[a-z0-9-]+: .*FAILED' |
    grep -v -e '\*\*\*Skipped' -e '\*\*\*Not Run (Disabled)' | sed -E 's/ \.{3,}/ /' | awk '!seen[$0]++' |
    tail -n 40 || true)
[ -n "$failed" ] || exit 0
echo "What failed (the output of each is above):"
sed 's/^ */  /' <<<"$failed"
