#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own with a window
# manager (openbox) that frames windows, then stops both.
# Usage: run-under-wm.sh PROGRAM [ARGS...]
set -euo pipefail

# -noreset: an X server resets when its last client goes, and refuses
# connections while it does; the probes below come and go before the window
# manager is in, which then could not open the display (seen side by side:
# about once in 60 starts).
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null; wait "$wm" "$xvfb" 2>/dev/null || true' EXIT

# The window manager is up once it names itself on the root window; it
# takes well under a second, and is given a minute on a busy machine.
for _ in $(seq 600); do
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true)
    [[ $check == *"window id"* ]] && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
done
[[ $check == *"window id"* ]] || { echo "run-under-wm: the window manager did not start"; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
