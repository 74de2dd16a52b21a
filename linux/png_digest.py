#!/usr/bin/env python3
"""Prints a digest of a rectangle of a PNG's pixels (8-bit RGB or RGBA, as
the device's pictures are), so that a script can tell when part of a
picture changed.

Usage: png_digest.py PICTURE LEFT TOP RIGHT BOTTOM
"""
import hashlib
import struct
import sys
import zlib


def rows(path, last):
    data = open(path, "rb").read()
    pos, idat, width, bpp = 8, b"", 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, _, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                sys.exit("png_digest: only 8-bit RGB or RGBA pictures")
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    previous = bytearray(stride)
    at = 0
    for _ in range(last):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        yield line, bpp
        previous = line


def main():
    path = sys.argv[1]
    left, top, right, bottom = (int(value) for value in sys.argv[2:6])
    digest = hashlib.sha1()
    for y, (line, bpp) in enumerate(rows(path, bottom)):
        if y >= top:
            digest.update(line[left * bpp:right * bpp])
    print(digest.hexdigest())


main()
