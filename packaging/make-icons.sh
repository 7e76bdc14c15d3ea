#!/usr/bin/env bash
# Redraws the committed raster icons from the same design as recjoin.svg
# (not part of the build): the PNGs and recjoin.ico, through make-icons.py.
# The ico holds the 32 x 32 16-colour picture first, then the 16, 24, 32 and
# 48 px pictures with alpha and the 256 px one for high-density displays.
set -euo pipefail
cd "$(dirname "$0")"

python3 make-icons.py
