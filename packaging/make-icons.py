#!/usr/bin/env python3
"""Draws the program's raster icons into this folder (not part of the build;
the PNGs and recjoin.ico are committed). The 16, 24 and 32 px pictures are drawn pixel by pixel below,
in 16 colours with a transparent background. The larger sizes are drawn from
the shapes of recjoin.svg with the edges of each rectangle moved onto whole
pixels, so that they stay sharp; slanted edges are smoothed. recjoin.ico
holds the 32 px picture in 16 colours first, for the oldest shells, then the
16, 24, 32 and 48 px pictures with alpha and the 256 px one as PNG. Needs only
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


KEYS = ["."] + sorted(PALETTE)


def pixel_indices(size):
    """The pixel-drawn picture as rows of palette indices; 0 is transparent."""
    rows = []
    for line in PICTURES[size]:
        assert len(line) == size, line
        rows.append([KEYS.index(c) for c in line])
    assert len(rows) == size
    return rows


def pixel_picture(size):
    palette = b"\0\0\0" + b"".join(bytes(rgb(PALETTE[k])) for k in KEYS[1:])
    rows = [bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2)) for row in pixel_indices(size)]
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


def pixel_rgba(size):
    """The pixel-drawn picture as rows of (r, g, b, a)."""
    colours = [(0, 0, 0, 0)] + [(*rgb(PALETTE[k]), 255) for k in KEYS[1:]]
    return [[colours[i] for i in row] for row in pixel_indices(size)]


def picture_rgba(size):
    """The picture drawn from the shapes, as rows of (r, g, b, a)."""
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
    return [[tuple(round(v if i < 3 else v * 255) for i, v in enumerate(p)) for p in row] for row in pixels]


def picture(size):
    rows = [bytes(v for p in row for v in p) for row in picture_rgba(size)]
    return png(size, size, 6, 8, rows)


def mask(rows):
    """The AND mask of a picture: set where it is transparent, rows bottom up
    and padded to 32 bits."""
    size = len(rows)
    stride = (size + 31) // 32 * 4
    out = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bytes(bits)
    return out


def bmp_header(size, bits, palette_size):
    pixels = (size * bits + 31) // 32 * 4 * size
    masks = (size + 31) // 32 * 4 * size
    return struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, pixels + masks, 0, 0, palette_size, 0)


def ico_16_colours(size):
    """The pixel-drawn picture as a 4-bit icon image with its palette."""
    indices = pixel_indices(size)
    palette = b"".join(bytes((*reversed(rgb(PALETTE[k])), 0)) for k in KEYS[1:])
    palette = b"\0\0\0\0" + palette + b"\0" * (4 * (16 - len(KEYS)))
    stride = (size * 4 + 31) // 32 * 4
    pixels = b""
    for row in reversed(indices):
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2))
        pixels += packed + b"\0" * (stride - len(packed))
    return bmp_header(size, 4, 16) + palette + pixels + mask(pixel_rgba(size))


def ico_alpha(rows):
    """A picture as a 32-bit icon image: BGRA rows bottom up, then its mask."""
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    return bmp_header(len(rows), 32, 0) + pixels + mask(rows)


def ico(images):
    """An .ico of (size, colours, bits, image bytes), in the order given."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, colours, bits, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, _, _, data in images)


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
    images = [(32, 16, 4, ico_16_colours(32))]
    images += [(size, 0, 32, ico_alpha(pixel_rgba(size))) for size in (16, 24, 32)]
    images += [(48, 0, 32, ico_alpha(picture_rgba(48))), (256, 0, 32, picture(256))]
    with open("recjoin.ico", "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
