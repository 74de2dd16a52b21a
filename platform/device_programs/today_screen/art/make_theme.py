#!/usr/bin/env python3
"""Draws the Today screen's pictures: the theme, an evening sky over two
hills, 240x268 pixels (the screen between its two bars), 24-bit; and the
program's icon, the same evening on a day's page (32x32 and 16x16, 256
colours). Run it to rebuild today_theme.bmp and today.ico beside it."""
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


def inside_rounded(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def icon_colour(x, y, size):
    """The icon's colour at a point given in 0..size, or None outside: a
    day's page, its binding in the sky's dark blue, and on it the sun going
    down behind the two hills."""
    s = size / 32.0
    if not inside_rounded(x - 2 * s, y - 2 * s, 28 * s, 4 * s):
        return None
    if y < 10 * s:
        return SKY_TOP
    if not inside_rounded(x - 4 * s, y - 12 * s, 24 * s, 2 * s):
        return (236, 240, 248)
    u, v = (x - 4 * s) / (24 * s) * WIDTH, (y - 12 * s) / (16 * s) * HEIGHT
    if v >= 228 + 22 * math.sin(u / 57.0 + 2.4):
        return HILL_NEAR
    if v >= 200 + 18 * math.sin(u / 41.0 + 0.6):
        return HILL_FAR
    if (u - 160) ** 2 + ((v - 195) * 0.9) ** 2 <= 62 ** 2:
        return GLOW
    return mix(SKY_TOP, SKY_LOW, v / HEIGHT)


def render_icon(size, samples=4):
    """Pixels of the icon, averaged over samples; None where it is clear."""
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            found = [icon_colour(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples, size)
                     for sy in range(samples) for sx in range(samples)]
            found = [c for c in found if c is not None]
            if len(found) * 2 < samples * samples:
                row.append(None)
            else:
                row.append(tuple(int(sum(c[i] for c in found) / len(found)) & 0xF0 for i in range(3)))
        pixels.append(row)
    return pixels


def icon_image(pixels):
    """One image of an icon file: header, palette, colour rows, mask rows."""
    size = len(pixels)
    palette = [(0, 0, 0)] + sorted({c for row in pixels for c in row if c is not None})
    assert len(palette) <= 256
    palette += [(0, 0, 0)] * (256 - len(palette))
    index = {colour: i for i, colour in enumerate(palette)}
    xor_rows = b"".join(bytes(index[c] if c is not None else 0 for c in row) for row in reversed(pixels))
    mask_stride = ((size + 31) // 32) * 4
    and_rows = b""
    for row in reversed(pixels):
        data = bytearray(mask_stride)
        for i, colour in enumerate(row):
            if colour is None:
                data[i // 8] |= 0x80 >> (i % 8)
        and_rows += bytes(data)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, len(xor_rows) + len(and_rows), 0, 0, 256, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    return header + table + xor_rows + and_rows


def write_icon(path, sizes):
    images = [icon_image(render_icon(size)) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    write_bitmap(os.path.join(HERE, "today_theme.bmp"))
    write_icon(os.path.join(HERE, "today.ico"), [32, 16])
