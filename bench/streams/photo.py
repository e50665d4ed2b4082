#!/usr/bin/env python3
"""Writes a photo-like test image (smooth shapes, texture and a little sensor
noise, from a fixed seed) in the forms the stream comparison feeds to each
writer: PNG for the driver's job, PGM/PPM for cjpeg, PostScript for the
Ghostscript peer. Usage: photo.py DIR WIDTH HEIGHT"""
import math
import struct
import sys
import zlib


def pixels(width, height, channels, amplitude):
    state = 12345
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            base = (128 + 70 * math.sin(x / 97.0) * math.cos(y / 131.0) + 30 * math.sin((x + 2 * y) / 23.0)
                    + 20 * math.cos(math.hypot(x - width / 3, y - height / 2) / 17.0))
            for c in range(channels):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                noise = ((state >> 16) % (2 * amplitude + 1)) - amplitude
                v = base + noise + (c - 1) * 25 * math.sin(y / 61.0 + c)
                row.append(max(0, min(255, int(v))))
        rows.append(bytes(row))
    return rows


def png(path, width, height, channels, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    colour = 0 if channels == 1 else 2
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def netpbm(path, width, height, channels, rows):
    with open(path, "wb") as f:
        f.write(b"P5" if channels == 1 else b"P6")
        f.write(b"\n%d %d\n255\n" % (width, height))
        for r in rows:
            f.write(r)


def postscript(path, width, height, rows, box):
    """The grey image drawn into `box` (left, bottom, width, height in points) of an A4 page."""
    left, bottom, w, h = box
    with open(path, "wb") as f:
        f.write(b"%!PS\n<< /PageSize [595 842] >> setpagedevice\n")
        f.write(b"gsave %g %g translate %g %g scale\n" % (left, bottom, w, h))
        f.write(b"%d %d 8 [%d 0 0 -%d 0 %d] currentfile image\n" % (width, height, width, height, height))
        for r in rows:
            f.write(r)
        f.write(b"\ngrestore showpage\n")


def main():
    out, width, height, amplitude, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    if kind == "grey":
        grey = pixels(width, height, 1, amplitude)
        png(out + "/grey.png", width, height, 1, grey)
        netpbm(out + "/grey.pgm", width, height, 1, grey)
        # The page box of the driver's job (device pixels 300,300 to 4500,6300 at 600 dpi) in points.
        postscript(out + "/grey.ps", width, height, grey, (36.0, 842 - 36.0 - 720.0, 504.0, 720.0))
    else:
        colour = pixels(width, height, 3, amplitude)
        png(out + "/colour.png", width, height, 3, colour)
        netpbm(out + "/colour.ppm", width, height, 3, colour)


if __name__ == "__main__":
    main()
