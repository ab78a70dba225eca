#!/usr/bin/env python3
"""Decodes a PNG of 8-bit RGBA rows with Python's zlib, checking every chunk
CRC and the zlib stream's own checksum, and writes the raw pixels.

usage: window_png.py in.png out.rgba   (prints "width height")
"""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("bad signature")
    pos, idat, size = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            sys.exit("bad crc in " + kind.decode())
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 6):
                sys.exit("not 8-bit RGBA")
            size = (w, h)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    w, h = size
    raw = zlib.decompress(idat)
    stride = 4 * w + 1
    if len(raw) != h * stride:
        sys.exit("wrong data size")
    rows = []
    for y in range(h):
        if raw[y * stride] != 0:
            sys.exit("unexpected filter")
        rows.append(raw[y * stride + 1:(y + 1) * stride])
    open(sys.argv[2], "wb").write(b"".join(rows))
    print(w, h)


main()
