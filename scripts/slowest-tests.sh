#!/usr/bin/env bash
# Prints the ten slowest tests of a ctest run from its log (ctest
# --output-log), slowest first, so that the test budget stays in view.
# Usage: slowest-tests.sh CTEST_LOG
set -euo pipefail
[ -f "$1" ] || exit 0
echo "The ten slowest tests:"
# "  12/237 Test  #77: cli.table ..........   Passed   24.95 sec"
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.* *(.*[^ ]) +([0-9.]+) sec$/\3 \1 \2/p' "$1" |
    sort -rn | head -n 10 | awk '{ printf "  %8.1f s  %s (%s", $1, $2, $3; for (i = 4; i <= NF; i++) printf " %s", $i; print ")" }'
