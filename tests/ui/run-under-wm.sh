#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own with a window
# manager (openbox) that frames windows, then stops both.
# Usage: run-under-wm.sh PROGRAM [ARGS...]
set -euo pipefail

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null; wait "$wm" "$xvfb" 2>/dev/null || true' EXIT

# The window manager is up once it names itself on the root window: in a
# fraction of a second, given a minute on a loaded machine.
for _ in $(seq 600); do
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true)
    [[ $check == *"window id"* ]] && break
    sleep 0.1
done
[[ $check == *"window id"* ]] || { echo "run-under-wm: the window manager did not start"; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
