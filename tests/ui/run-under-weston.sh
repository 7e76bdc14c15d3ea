#!/usr/bin/env bash
# Runs a test program on Qt's Wayland platform under a headless Weston of its
# own, in a private runtime folder (mode 0700, as Wayland asks), then stops
# the compositor. Nothing reaches an X server.
# Usage: run-under-weston.sh PROGRAM [ARGS...]
set -euo pipefail

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=recjoin-test
weston=""
stop() {
    if [ -n "$weston" ]; then
        kill "$weston" 2>/dev/null || true
        wait "$weston" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap stop EXIT

XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --no-config --idle-time=0 \
    >"$runtime/weston.log" 2>&1 &
weston=$!
# The compositor takes clients once its socket is there: well under a
# second, and a minute on a busy machine.
for _ in $(seq 1200); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "$weston" 2>/dev/null || break
    sleep 0.05
done
if [ ! -S "$runtime/$socket" ]; then
    echo "run-under-weston: the compositor did not start"
    cat "$runtime/weston.log"
    exit 1
fi

status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@" || status=$?
[ "$status" -eq 0 ] || cat "$runtime/weston.log"
exit "$status"
