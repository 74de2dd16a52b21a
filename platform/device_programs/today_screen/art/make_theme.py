#!/usr/bin/env python3
"""Draws the Today screen's theme picture: an evening sky over two hills,
240x268 pixels (the screen between its two bars), 24-bit. Run it to rebuild
today_theme.bmp beside it."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 240, 268

SKY_TOP = (18, 38, 92)
SKY_LOW = (70, 116, 178)
GLOW = (246, 178, 96)
HILL_FAR = (38, 74, 112)
HILL_NEAR = (22, 50, 72)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def colour(x, y):
    sky = mix(SKY_TOP, SKY_LOW, y / HEIGHT)
    # A warm glow low on the right, where the sun has just set.
    glow = math.exp(-(((x - 190) / 90.0) ** 2 + ((y - 205) / 60.0) ** 2))
    sky = mix(sky, GLOW, glow * 0.85)
    # Faint bands of cloud across the sky.
    band = 0.5 + 0.5 * math.sin(y / 9.0 + math.sin(x / 37.0) * 1.7)
    sky = mix(sky, (255, 255, 255), 0.06 * band * (1 - y / HEIGHT))
    far = 200 + 18 * math.sin(x / 41.0 + 0.6) + 9 * math.sin(x / 13.0)
    near = 228 + 22 * math.sin(x / 57.0 + 2.4) + 5 * math.sin(x / 9.0 + 1)
    if y >= near:
        return mix(HILL_NEAR, (10, 26, 40), (y - near) / 60.0)
    if y >= far:
        return mix(HILL_FAR, HILL_NEAR, (y - far) / 50.0)
    # A few stars in the upper sky.
    seed = (x * 7919 + y * 104729) % 997
    if y < 120 and seed == 0:
        return (235, 240, 255)
    return sky


def write_bitmap(path):
    stride = (WIDTH * 3 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(HEIGHT)):
        line = bytearray()
        for x in range(WIDTH):
            r, g, b = (int(round(c)) for c in colour(x, y))
            line += bytes((b, g, r))
        rows += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + rows)


if __name__ == "__main__":
    write_bitmap(os.path.join(HERE, "today_theme.bmp"))
