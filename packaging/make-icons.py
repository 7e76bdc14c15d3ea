#!/usr/bin/env python3
"""Draws the program's raster icons into this folder (not part of the build;
the PNGs are committed). The 16, 24 and 32 px pictures are drawn pixel by pixel below,
in 16 colours with a transparent background. The larger sizes are drawn from
the shapes of recjoin.svg with the edges of each rectangle moved onto whole
pixels, so that they stay sharp; slanted edges are smoothed. Needs only
Python 3."""
import math
import os
import struct
import zlib

# The pictures drawn pixel by pixel, by size; '.' is transparent. They share
# one palette of 16 colours at most.
PALETTE = {
    "1": "#ffd27a", "2": "#f5a623", "3": "#2b2b2b", "4": "#e6e6e6", "5": "#3b78d8",
    "6": "#2e9e62", "7": "#fff4c2", "8": "#1f4f99", "9": "#17663c", "a": "#c77d0a",
}
PICTURES = {
    16: """
................
................
.......11.......
.......22.......
..333332233333..
.34343322334343.
.33333322333333.
.35557322366673.
.35855322369663.
.38885322399963.
.33333322333333.
.34343322334343.
..333332233333..
.......aa.......
................
................
""".split(),
    24: """
........................
........................
..........1111..........
..........2222..........
..33333333222233333333..
.3434343432222343434343.
.3434343432222343434343.
.3333333332222333333333.
.3555555532222366666663.
.3555577532222366667763.
.3555577532222366667763.
.3558555532222366966663.
.3588858532222369996963.
.3888888832222399999993.
.3888888832222399999993.
.3333333332222333333333.
.3434343432222343434343.
.3434343432222343434343.
..33333333222233333333..
..........2222..........
..........aaaa..........
........................
........................
........................
""".split(),
    32: """
................................
................................
................................
................................
................................
..............1111..............
..............2222..............
..3333333333332222333333333333..
.344334433443322223344334433443.
.344334433443322223344334433443.
.333333333333322223333333333333.
.355555555555322223666666666663.
.355555555775322223666666667763.
.355555555775322223666666667763.
.355555555555322223666666666663.
.355555555555322223666666666663.
.355558555555322223666696666663.
.355588855555322223666999666663.
.355888885855322223669999969663.
.358888888885322223699999999963.
.388888888888322223999999999993.
.333333333333322223333333333333.
.344334433443322223344334433443.
.344334433443322223344334433443.
..3333333333332222333333333333..
..............2222..............
..............aaaa..............
................................
................................
................................
................................
................................
""".split(),
}

# The shapes of recjoin.svg on its 32 x 32 grid, painted in this order:
# ("rect", colour, x, y, width, height, corner radius) or
# ("polygon", colour, [(x, y), ...]).
HOLES = [(x, y) for y in (8, 22) for x in (2, 6, 10, 20, 24, 28)]
SHAPES = (
    [("rect", "#2b2b2b", 1, 7, 30, 18, 1)]
    + [("rect", "#e6e6e6", x, y, 2, 2, 0) for x, y in HOLES]
    + [
        ("rect", "#3b78d8", 2, 11, 11, 10, 0),
        ("polygon", "#1f4f99", [(2, 21), (6, 16), (9, 19), (10, 18), (13, 21)]),
        ("rect", "#2e9e62", 19, 11, 11, 10, 0),
        ("polygon", "#17663c", [(19, 21), (23, 16), (26, 19), (27, 18), (30, 21)]),
        ("rect", "#f5a623", 14, 5, 4, 22, 0),
        ("rect", "#ffd27a", 14, 5, 4, 1, 0),
        ("rect", "#c77d0a", 14, 26, 4, 1, 0),
        ("rect", "#fff4c2", 10, 12, 2, 2, 0),
        ("rect", "#fff4c2", 27, 12, 2, 2, 0),
    ]
)
SIZES = (48, 64, 128, 256)


def rgb(colour):
    return tuple(int(colour[i : i + 2], 16) for i in (1, 3, 5))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, colour_type, depth, rows, extra=b""):
    """A PNG with no time stamp, so that redrawing gives the same bytes."""
    raw = b"".join(b"\0" + row for row in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
        + extra
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def pixel_picture(size):
    keys = ["."] + sorted(PALETTE)
    palette = b"\0\0\0" + b"".join(bytes(rgb(PALETTE[k])) for k in keys[1:])
    rows = []
    for line in PICTURES[size]:
        assert len(line) == size, line
        indices = [keys.index(c) for c in line]
        rows.append(bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2)))
    assert len(rows) == size
    # Index 0 fully transparent, the rest opaque.
    extra = chunk(b"PLTE", palette) + chunk(b"tRNS", b"\0")
    return png(size, size, 3, 4, rows, extra)


def snap(value, scale):
    return math.floor(value * scale + 0.5)


def coverage(shape, scale, px, py, samples):
    """The share of pixel (px, py) that the shape covers, at the given size."""
    inside = 0
    for i in range(samples):
        for j in range(samples):
            x = px + (i + 0.5) / samples
            y = py + (j + 0.5) / samples
            inside += contains(shape, scale, x, y)
    return inside / (samples * samples)


def contains(shape, scale, x, y):
    if shape[0] == "rect":
        _, _, rx, ry, rw, rh, radius = shape
        x0, y0 = snap(rx, scale), snap(ry, scale)
        x1, y1 = max(x0 + 1, snap(rx + rw, scale)), max(y0 + 1, snap(ry + rh, scale))
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        r = radius * scale
        if r < 1.5:  # a corner that small is left square
            return True
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    points = [(snap(px, scale), snap(py, scale)) for px, py in shape[2]]
    inside = False
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def picture(size):
    scale = size / 32
    samples = 4
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for shape in SHAPES:
        colour = rgb(shape[1])
        for py in range(size):
            for px in range(size):
                a = coverage(shape, scale, px, py, samples)
                if a == 0:
                    continue
                r0, g0, b0, a0 = pixels[py][px]
                out = a + a0 * (1 - a)
                mix = [(c * a + c0 * a0 * (1 - a)) / out for c, c0 in zip(colour, (r0, g0, b0))]
                pixels[py][px] = (*mix, out)
    rows = [bytes(round(v if i < 3 else v * 255) for p in row for i, v in enumerate(p)) for row in pixels]
    return png(size, size, 6, 8, rows)


def main():
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    # The 32 x 32 picture also stands beside this script: the program and the
    # Windows icon take it from here.
    with open("recjoin-32.png", "wb") as f:
        f.write(pixel_picture(32))
    for size in (16, 24):
        with open(f"icons/recjoin-{size}.png", "wb") as f:
            f.write(pixel_picture(size))
    for size in SIZES:
        with open(f"icons/recjoin-{size}.png", "wb") as f:
            f.write(picture(size))


if __name__ == "__main__":
    main()
