#!/usr/bin/env bash
# Redraws the committed raster icons from the same design as recjoin.svg
# (not part of the build): the PNGs through make-icons.py, then recjoin.ico
# with ImageMagick. The ico holds the 32 x 32 16-colour picture first, then
# the 48 and 256 px pictures for high-density displays.
set -euo pipefail
cd "$(dirname "$0")"

python3 make-icons.py

convert recjoin-32.png -type Palette icons/recjoin-48.png icons/recjoin-256.png recjoin.ico
