#!/usr/bin/env bash
# Runs a make target while other work keeps the machine's cores busy, as on
# a CI machine still busy with something else, and fails on any red run:
# a test that passes alone but fails under load fails here. stress-ng keeps
# CORES cores busy at normal priority for the whole of each run.
# Prints each run's time and status, and the runs' logs' paths.
# Usage: load-test.sh [-n RUNS] [-c CORES] [TARGET...]
#   RUNS   runs of the targets, one after the other (default 3)
#   CORES  cores kept busy (default: all, nproc)
#   TARGET make targets, run together in each run (default: test)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
cores=$(nproc)
while getopts n:c: option; do
    case $option in
    n) runs=$OPTARG ;;
    c) cores=$OPTARG ;;
    *)
        echo "usage: load-test.sh [-n RUNS] [-c CORES] [TARGET...]" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- test
bash scripts/install-deps.sh load
logs=build/load-test
mkdir -p "$logs"

load=""
stop_load() {
    [ -z "$load" ] || kill "$load" 2>/dev/null || true
    [ -z "$load" ] || wait "$load" 2>/dev/null || true
    load=""
}
trap stop_load EXIT

failed=0
for run in $(seq "$runs"); do
    stress-ng --cpu "$cores" --timeout 0 --quiet &
    load=$!
    start=$SECONDS
    status=0
    log=$logs/run-$run.log
    make "$@" >"$log" 2>&1 || status=$?
    stop_load
    echo "load-test: run $run of $runs (make $*, $cores cores busy): status $status after $((SECONDS - start)) s ($log)"
    if [ "$status" != 0 ]; then
        failed=$((failed + 1))
        tail -n 40 "$log"
    fi
done
echo "load-test: $failed of $runs runs failed"
[ "$failed" = 0 ]
