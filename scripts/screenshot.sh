#!/usr/bin/env bash
# Shows the window on a virtual X display part-way through a join and saves
# the picture as docs/screenshot.png. Argument: the window_screenshot helper.
set -euo pipefail
cd "$(dirname "$0")/.."
helper=${1:-./build/release/bench/window_screenshot}
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$helper" docs/screenshot.png
echo "screenshot: docs/screenshot.png"
