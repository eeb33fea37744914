#!/usr/bin/env python3
"""Draws the application icon (a padlock on a dark rounded square) and writes lockmere.png
(256 px) and lockmere.ico (16 to 256 px, PNG-compressed entries). Standard library only."""
import struct
import sys
import zlib
from pathlib import Path

BACKGROUND = (0x12, 0x16, 0x1C)
ACCENT = (0x00, 0xDD, 0x44)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def shade(u, v):
    """Colour at (u, v) in the unit square, or None outside the icon."""
    if not inside_rounded(u, v, 0.0, 0.0, 1.0, 1.0, 0.2):
        return None
    # Shackle: a ring of the upper half-circle and two legs.
    ring = 0.19 <= ((u - 0.5) ** 2 + (v - 0.42) ** 2) ** 0.5 <= 0.27 and v <= 0.42
    legs = (0.23 <= u <= 0.31 or 0.69 <= u <= 0.77) and 0.42 <= v <= 0.5
    body = inside_rounded(u, v, 0.2, 0.48, 0.8, 0.86, 0.06)
    hole = (u - 0.5) ** 2 + (v - 0.62) ** 2 <= 0.055 ** 2 or (0.475 <= u <= 0.525 and 0.62 <= v <= 0.74)
    if body and not hole:
        return ACCENT
    if ring or legs:
        return ACCENT
    return BACKGROUND


def render(size, samples=4):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = shade((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row += bytes([r // a, g // a, b // a, 255 * a // n] if a else [0, 0, 0, 0])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
    sizes = [16, 24, 32, 48, 64, 256]
    images = {s: render(s) for s in sizes}
    (out / "lockmere.png").write_bytes(images[256])
    entries = b""
    data = b""
    offset = 6 + 16 * len(sizes)
    for s in sizes:
        png = images[s]
        entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(png), offset)
        data += png
        offset += len(png)
    (out / "lockmere.ico").write_bytes(struct.pack("<HHH", 0, 1, len(sizes)) + entries + data)


if __name__ == "__main__":
    main()
