#!/usr/bin/env bash
# Redraws the committed raster icons from the same design as recjoin.svg
# (needs ImageMagick; not part of the build). The 32 x 32 picture is drawn
# pixel by pixel in a 16-colour palette; recjoin.ico holds it first, then
# larger renderings of the SVG for high-density displays.
set -euo pipefail
cd "$(dirname "$0")"

holes=""
for x in 2 6 10 20 24 28; do
    holes+=" rectangle $x,8 $((x + 1)),9 rectangle $x,22 $((x + 1)),23"
done

convert -size 32x32 xc:none +antialias \
    -fill '#2b2b2b' -draw 'rectangle 1,7 30,24' \
    -fill none -draw 'color 1,7 point color 30,7 point color 1,24 point color 30,24 point' \
    -fill '#e6e6e6' -draw "$holes" \
    -fill '#3b78d8' -draw 'rectangle 2,11 12,20' \
    -fill '#1f4f99' -draw 'polygon 2,20 6,16 9,19 10,18 12,20' \
    -fill '#2e9e62' -draw 'rectangle 19,11 29,20' \
    -fill '#17663c' -draw 'polygon 19,20 23,16 26,19 27,18 29,20' \
    -fill '#f5a623' -draw 'rectangle 14,5 17,26' \
    -fill '#ffd27a' -draw 'rectangle 14,5 17,5' \
    -fill '#c77d0a' -draw 'rectangle 14,26 17,26' \
    -fill '#fff4c2' -draw 'rectangle 10,12 11,13 rectangle 27,12 28,13' \
    -define png:exclude-chunks=date,time,tIME \
    -define png:bit-depth=4 -define png:color-type=3 \
    recjoin-32.png

for size in 48 256; do
    convert -background none -density $((96 * size / 32)) recjoin.svg -resize ${size}x${size} -depth 8 \
        -define png:exclude-chunks=date,time,tIME "/tmp/recjoin-$size.png"
done
convert recjoin-32.png -type Palette /tmp/recjoin-48.png /tmp/recjoin-256.png recjoin.ico
rm -f /tmp/recjoin-48.png /tmp/recjoin-256.png
