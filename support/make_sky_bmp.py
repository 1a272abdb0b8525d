#!/usr/bin/env python3
"""Writes sky.bmp, the sky picture of the 3D shadow simulation: a 128 x 64 uncompressed 24-bit
bottom-up BMP, pale blue at the horizon (bottom row) to deep blue at the top, with a few soft
clouds. The view stretches it over its whole client area behind the model.

    python3 support/make_sky_bmp.py [OUT]     (default: sky.bmp beside this script)
"""
import math
import os
import struct
import sys

WIDTH, HEIGHT = 128, 64
HORIZON = (235, 225, 200)   # red, green, blue at the bottom row
ZENITH = (70, 130, 210)     # at the top row
CLOUDS = [(30, 44, 14, 5), (82, 52, 18, 6), (108, 36, 10, 4)]   # centre x, y (from the bottom), radii


def pixel(x, y):
    t = y / (HEIGHT - 1)
    r, g, b = (h + (z - h) * t for h, z in zip(HORIZON, ZENITH))
    cover = 0.0
    for cx, cy, rx, ry in CLOUDS:
        d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        cover = max(cover, math.exp(-d * 1.5))
    r, g, b = (c + (250 - c) * cover for c in (r, g, b))
    return int(round(b)), int(round(g)), int(round(r))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "sky.bmp")
    row_bytes = (WIDTH * 3 + 3) // 4 * 4
    rows = []
    for y in range(HEIGHT):   # bottom row first
        row = bytearray()
        for x in range(WIDTH):
            row.extend(pixel(x, y))
        row.extend(b"\0" * (row_bytes - len(row)))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(out, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main()
