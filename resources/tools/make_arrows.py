#!/usr/bin/env python3
"""Draws the three sort arrows of the list header as 24-bit BMP files:
PFEILUP (ascending), PFEILDO (descending) and PFEILNIX (sortable, not sorted).
16 x 12 pixels; the top-left pixel holds the transparent colour.
Run by hand: make_arrows.py <out folder>; the files are checked in."""
import struct
import sys

W, H = 16, 12
KEY = (255, 0, 255)          # transparent
DARK = (64, 64, 64)
EDGE = (128, 128, 128)
FAINT = (176, 176, 176)


def blank():
    return [[KEY] * W for _ in range(H)]


def triangle(img, top, height, up, fill, edge):
    """Isosceles triangle centred on x = 8, base width 2 * height - 1."""
    cx = 8
    for k in range(height):
        half = k if up else height - 1 - k
        y = top + k
        for x in range(cx - half, cx + half + 1):
            border = x in (cx - half, cx + half) or k == (height - 1 if up else 0)
            img[y][x] = edge if border else fill


def write_bmp(path, img):
    row = W * 3
    pad = (4 - row % 4) % 4
    size = 54 + (row + pad) * H
    out = bytearray(b"BM" + struct.pack("<IHHI", size, 0, 0, 54))
    out += struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, (row + pad) * H, 2835, 2835, 0, 0)
    for y in range(H - 1, -1, -1):
        for (r, g, b) in img[y]:
            out += bytes((b, g, r))
        out += b"\0" * pad
    with open(path, "wb") as f:
        f.write(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    up = blank()
    triangle(up, 2, 6, True, DARK, DARK)
    down = blank()
    triangle(down, 2, 6, False, DARK, DARK)
    none = blank()
    triangle(none, 0, 4, True, FAINT, EDGE)
    triangle(none, 6, 4, False, FAINT, EDGE)
    write_bmp(folder + "/pfeilup.bmp", up)
    write_bmp(folder + "/pfeildo.bmp", down)
    write_bmp(folder + "/pfeilnix.bmp", none)


if __name__ == "__main__":
    main()
