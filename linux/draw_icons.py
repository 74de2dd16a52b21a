#!/usr/bin/env python3
"""Draws Tallyport's desktop icon into a hicolor theme folder: each size from
the icon's shapes (viewer/art/icon_art.py) at that size, edges covered by
sixteen samples a pixel, and the scalable picture from the same shapes.

  draw_icons.py OUTPUT_FOLDER ICON_NAME SIZE..."""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "viewer", "art"))

import icon_art  # noqa: E402

SAMPLES = 4  # on each axis


def draw(size):
    """Rows of RGBA bytes: the shapes drawn at size pixels."""
    step = icon_art.GRID / size / SAMPLES
    offsets = [(index + 0.5) * step for index in range(SAMPLES)]
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            totals = [0, 0, 0]
            covered = 0
            for dy in offsets:
                for dx in offsets:
                    colour = icon_art.colour_at(x * SAMPLES * step + dx, y * SAMPLES * step + dy)
                    if colour is not None:
                        covered += 1
                        for channel in range(3):
                            totals[channel] += colour[channel]
            if covered == 0:
                row += b"\0\0\0\0"
            else:
                row += bytes(round(total / covered) for total in totals)
                row.append(round(255 * covered / (SAMPLES * SAMPLES)))
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    pixels = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    folder, name = argv[1], argv[2]
    for size in (int(text) for text in argv[3:]):
        write(os.path.join(folder, "%dx%d" % (size, size), "apps", name + ".png"), png(draw(size), size))
    write(os.path.join(folder, "scalable", "apps", name + ".svg"), icon_art.svg().encode())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
