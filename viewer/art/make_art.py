#!/usr/bin/env python3
"""Draws the viewer's pictures: its icon (32x32 and 16x16, 256 colours, from
the shapes in icon_art.py) and the About box strip (99x14, 16 colours). Run it
to rebuild viewer.ico and about_strip.bmp beside it."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from icon_art import GREEN, ORANGE, WHITE, icon_colour  # noqa: E402


def render_icon(size, samples=4):
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    colour = icon_colour(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples, size)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered * 2 < samples * samples:
                row.append(None)
            else:
                row.append(tuple((t // covered) & 0xF8 for t in total))
        pixels.append(row)
    return pixels


def dib(pixels, bits, palette):
    """A device-independent bitmap: header, palette, bottom-up rows."""
    height = len(pixels)
    width = len(pixels[0])
    index = {colour: i for i, colour in enumerate(palette)}
    stride = ((width * bits + 31) // 32) * 4
    rows = b""
    for row in reversed(pixels):
        line = 0
        bitlen = 0
        data = bytearray()
        for colour in row:
            line = (line << bits) | index.get(colour, 0)
            bitlen += bits
            if bitlen == 8:
                data.append(line)
                line = 0
                bitlen = 0
        if bitlen:
            data.append(line << (8 - bitlen))
        rows += bytes(data) + b"\0" * (stride - len(data))
    return palette, rows, stride


def icon_image(pixels):
    size = len(pixels)
    colours = sorted({c for row in pixels for c in row if c is not None})
    palette = [(0, 0, 0)] + colours
    assert len(palette) <= 256
    palette += [(0, 0, 0)] * (256 - len(palette))
    flat = [[c if c is not None else (0, 0, 0) for c in row] for row in pixels]
    _, xor_rows, _ = dib(flat, 8, palette)
    mask_stride = ((size + 31) // 32) * 4
    and_rows = b""
    for row in reversed(pixels):
        bits = 0
        data = bytearray()
        for i, colour in enumerate(row):
            bits = (bits << 1) | (1 if colour is None else 0)
            if i % 8 == 7:
                data.append(bits)
                bits = 0
        and_rows += bytes(data) + b"\0" * (mask_stride - len(data))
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


# A 5x7 pixel font for the strip's letters.
FONT = {
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
}


def write_strip(path):
    width, height = 99, 14
    shades = [(16, 48, 112), (23, 64, 139), (36, 84, 168), (58, 110, 196)]
    palette = shades + [WHITE, GREEN, ORANGE, (200, 214, 240)]
    palette += [(0, 0, 0)] * (16 - len(palette))
    pixels = [[shades[min(3, (height - 1 - y) * 4 // height)] for _ in range(width)] for y in range(height)]
    # Signal bars at the left, rising.
    for bar in range(4):
        left = 4 + bar * 4
        for y in range(11 - bar * 2 - 2, 12):
            for x in range(left, left + 3):
                pixels[y][x] = GREEN if bar < 3 else ORANGE
    x = 24
    for letter in "TALLYPORT":
        glyph = FONT[letter]
        for row in range(7):
            for col in range(5):
                if glyph[row][col] == "1":
                    pixels[3 + row][x + col] = WHITE
        x += 7
    for x in range(24, 24 + 9 * 7 - 2):
        pixels[11][x] = palette[7]
    _, rows, _ = dib(pixels, 4, palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    body = header + table + rows
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + len(header) + len(table)) + body)


if __name__ == "__main__":
    write_icon(os.path.join(HERE, "viewer.ico"), [32, 16])
    write_strip(os.path.join(HERE, "about_strip.bmp"))
