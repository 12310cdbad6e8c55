#!/usr/bin/env python3
"""Renders the setup's icon (a red ring with an ember on a dark tile) into gravelorn.ico.

Run it again after changing the drawing; the .ico it writes is committed.
"""
import math
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]
# Frames from this size up are stored as PNG: a fraction of a bitmap's bytes, and every Windows
# since Vista reads them. The small ones stay bitmaps, which some older readers of icons expect.
PNG_FROM = 64
SUPERSAMPLE = 4

TILE = (0x1B, 0x16, 0x16)
EDGE = (0x4A, 0x26, 0x26)
RING_TOP = (0xF0, 0x3A, 0x30)
RING_BOTTOM = (0x8C, 0x08, 0x08)
EMBER = (0xFF, 0xE2, 0xA0)


def rounded_square(x, y, radius):
    """Signed distance to a square of half-width 1 with rounded corners (negative inside)."""
    qx, qy = abs(x) - (1 - radius), abs(y) - (1 - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def shade(x, y):
    """Colour and coverage of one sample; x and y run from -1 to 1."""
    if rounded_square(x, y, 0.28) > 0:
        return (0, 0, 0), 0.0
    colour = EDGE if rounded_square(x, y, 0.28) > -0.07 else TILE
    r = math.hypot(x, y)
    angle = math.degrees(math.atan2(-y, x)) % 360
    # A ring open on the right, like a G.
    if 0.42 < r < 0.68 and not (angle < 40 or angle > 340):
        t = (y + 0.68) / 1.36
        colour = tuple(int(a + (b - a) * t) for a, b in zip(RING_TOP, RING_BOTTOM))
    if 0.05 < x < 0.62 and abs(y) < 0.09:
        colour = RING_BOTTOM
    if math.hypot(x - 0.0, y + 0.02) < 0.16:
        colour = EMBER
    return colour, 1.0


def render(size):
    n = size * SUPERSAMPLE
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = ((px * SUPERSAMPLE + sx + 0.5) / n) * 2 - 1
                    y = ((py * SUPERSAMPLE + sy + 0.5) / n) * 2 - 1
                    colour, cover = shade(x, y)
                    for i in range(3):
                        acc[i] += colour[i] * cover
                    acc[3] += cover
            count = SUPERSAMPLE * SUPERSAMPLE
            alpha = acc[3] / count
            rgb = [int(round(c / acc[3])) if acc[3] else 0 for c in acc[:3]]
            row.append((rgb[0], rgb[1], rgb[2], int(round(alpha * 255))))
        pixels.append(row)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + xor + mask


def main(path):
    images = [(size, png(render(size)) if size >= PNG_FROM else dib(render(size))) for size in SIZES]
    offset = 6 + 16 * len(images)
    directory = b""
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(d for _, d in images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "gravelorn.ico")
