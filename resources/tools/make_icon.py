#!/usr/bin/env python3
"""Draws the program icon: a silver disc with a magnifying glass over it, in the colours
of the Tango palette. Writes pelorin.svg, pelorin-16/32/48/256.png and pelorin.ico
(16, 32 and 48 as 32-bit bitmaps, 256 as PNG) into the given folder.
Run by hand: make_icon.py <out folder>; the files are checked in."""
import math
import struct
import sys
import zlib

# Tango palette.
ALU1, ALU2, ALU3, ALU4 = (0xee, 0xee, 0xec), (0xd3, 0xd7, 0xcf), (0xba, 0xbd, 0xb6), (0x88, 0x8a, 0x85)
ALU6 = (0x2e, 0x34, 0x36)
SKY1, SKY2, SKY3 = (0x72, 0x9f, 0xcf), (0x34, 0x65, 0xa4), (0x20, 0x4a, 0x87)
BUTTER = (0xfc, 0xe9, 0x4f)
CHOC2, CHOC3 = (0xc1, 0x7d, 0x11), (0x8f, 0x59, 0x02)

# Geometry in a 256 x 256 space.
DISC_C, DISC_R, HUB_R, HOLE_R = (108.0, 108.0), 98.0, 34.0, 13.0
LENS_C, LENS_R = (172.0, 172.0), 50.0
HANDLE_A, HANDLE_B = (208.0, 208.0), (240.0, 240.0)


def rim(size):
    """Outline widths grow at small sizes so they stay a pixel wide."""
    scale = 256.0 / size
    return max(6.0, 1.2 * scale), max(13.0, 2.2 * scale), max(24.0, 3.4 * scale)


def seg_dist(p, a, b):
    ax, ay = a
    bx, by = b
    px, py = p
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def mix(c1, c2, t):
    return tuple(c1[i] + (c2[i] - c1[i]) * t for i in range(3))


def over(dst, src, a):
    """src with alpha a over dst (r, g, b, alpha)."""
    r, g, b, da = dst
    out_a = a + da * (1 - a)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((src[i] * a + (r, g, b)[i] * da * (1 - a)) / out_a for i in range(3)) + (out_a,)


def sample(x, y, size):
    disc_w, lens_w, handle_w = rim(size)
    px = (0.0, 0.0, 0.0, 0.0)
    d = math.hypot(x - DISC_C[0], y - DISC_C[1])
    if HOLE_R <= d <= DISC_R:
        if d >= DISC_R - disc_w:
            px = over(px, ALU4, 1.0)
        elif d <= HOLE_R + disc_w * 0.6:
            px = over(px, ALU4, 1.0)
        elif d <= HUB_R:
            px = over(px, ALU2, 1.0)
        else:
            # Silver with a coloured sheen that turns with the angle.
            ang = math.atan2(y - DISC_C[1], x - DISC_C[0])
            base = mix(ALU1, ALU3, (d - HUB_R) / (DISC_R - HUB_R) * 0.6)
            sheen = 0.5 + 0.5 * math.cos(2 * ang + 0.8)
            tint = mix(SKY1, BUTTER, 0.5 + 0.5 * math.sin(ang))
            px = over(px, mix(base, tint, 0.35 * sheen), 1.0)
            if abs(d - HUB_R) < disc_w * 0.4:
                px = over(px, ALU4, 1.0)
    # Handle, then the lens with its rim.
    hd = seg_dist((x, y), HANDLE_A, HANDLE_B)
    if hd <= handle_w / 2:
        px = over(px, CHOC3 if hd > handle_w / 2 - max(3.0, 256.0 / size) else CHOC2, 1.0)
    ld = math.hypot(x - LENS_C[0], y - LENS_C[1])
    if ld <= LENS_R + lens_w / 2:
        if ld >= LENS_R - lens_w / 2:
            px = over(px, ALU6, 1.0)
        else:
            glint = max(0.0, 1.0 - math.hypot(x - LENS_C[0] + 18, y - LENS_C[1] + 18) / 30.0)
            px = over(px, mix(SKY1, (255, 255, 255), glint * 0.8), 0.55 + 0.3 * glint)
    return px


def render(size, ss=4):
    rows = []
    step = 256.0 / size
    for j in range(size):
        row = []
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(ss):
                for si in range(ss):
                    x = (i + (si + 0.5) / ss) * step
                    y = (j + (sj + 0.5) / ss) * step
                    r, g, b, a = sample(x, y, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                c = tuple(int(round(acc[k] / acc[3])) for k in range(3))
            else:
                c = (0, 0, 0)
            row.append(c + (int(round(a * 255)),))
        rows.append(row)
    return rows


def png(rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """32-bit bitmap of an icon entry: header, BGRA rows bottom-up, AND mask."""
    h, w = len(rows), len(rows[0])
    out = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    for row in reversed(rows):
        out += b"".join(bytes((b, g, r, a)) for (r, g, b, a) in row)
    stride = ((w + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(stride)
        for i, px in enumerate(row):
            if px[3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        out += bytes(bits)
    return out


def ico(images):
    entries = []
    for size, data in images:
        entries.append((size, data))
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    dirs, blobs = b"", b""
    for size, data in entries:
        dirs += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(blobs))
        blobs += data
    return head + dirs + blobs


def svg():
    disc_w, lens_w, handle_w = rim(256)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <radialGradient id="silver" cx="{DISC_C[0]}" cy="{DISC_C[1]}" r="{DISC_R}" gradientUnits="userSpaceOnUse">
      <stop offset="0.3" stop-color="#eeeeec"/>
      <stop offset="1" stop-color="#cfd1cb"/>
    </radialGradient>
    <linearGradient id="sheen" x1="20" y1="40" x2="200" y2="180" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#729fcf" stop-opacity="0.35"/>
      <stop offset="0.5" stop-color="#fce94f" stop-opacity="0.1"/>
      <stop offset="1" stop-color="#729fcf" stop-opacity="0.35"/>
    </linearGradient>
    <mask id="hole">
      <rect width="256" height="256" fill="#fff"/>
      <circle cx="{DISC_C[0]}" cy="{DISC_C[1]}" r="{HOLE_R}" fill="#000"/>
    </mask>
  </defs>
  <g mask="url(#hole)">
    <circle cx="{DISC_C[0]}" cy="{DISC_C[1]}" r="{DISC_R - disc_w / 2}" fill="url(#silver)" stroke="#888a85" stroke-width="{disc_w}"/>
    <circle cx="{DISC_C[0]}" cy="{DISC_C[1]}" r="{DISC_R - disc_w}" fill="url(#sheen)"/>
    <circle cx="{DISC_C[0]}" cy="{DISC_C[1]}" r="{HUB_R}" fill="#d3d7cf" stroke="#888a85" stroke-width="{disc_w * 0.8}"/>
    <circle cx="{DISC_C[0]}" cy="{DISC_C[1]}" r="{HOLE_R + disc_w * 0.3}" fill="none" stroke="#888a85" stroke-width="{disc_w * 0.6}"/>
  </g>
  <line x1="{HANDLE_A[0]}" y1="{HANDLE_A[1]}" x2="{HANDLE_B[0]}" y2="{HANDLE_B[1]}" stroke="#8f5902" stroke-width="{handle_w}" stroke-linecap="round"/>
  <line x1="{HANDLE_A[0]}" y1="{HANDLE_A[1]}" x2="{HANDLE_B[0]}" y2="{HANDLE_B[1]}" stroke="#c17d11" stroke-width="{handle_w - 6}" stroke-linecap="round"/>
  <circle cx="{LENS_C[0]}" cy="{LENS_C[1]}" r="{LENS_R}" fill="#729fcf" fill-opacity="0.55" stroke="#2e3436" stroke-width="{lens_w}"/>
  <circle cx="{LENS_C[0] - 18}" cy="{LENS_C[1] - 18}" r="16" fill="#ffffff" fill-opacity="0.5"/>
</svg>
"""


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    images = []
    for size in (16, 32, 48, 256):
        rows = render(size, 8 if size <= 48 else 2)
        data = png(rows)
        with open(f"{folder}/pelorin-{size}.png", "wb") as f:
            f.write(data)
        images.append((size, data if size == 256 else dib(rows)))
    with open(f"{folder}/pelorin.ico", "wb") as f:
        f.write(ico(images))
    with open(f"{folder}/pelorin.svg", "w") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
