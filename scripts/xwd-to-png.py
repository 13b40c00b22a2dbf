#!/usr/bin/env python3
"""Converts the screen of an Xvfb started with -fbdir (an XWD file of 24 or
32 bits per pixel) to a PNG file: xwd-to-png.py Xvfb_screen0 picture.png.
Standard library only: the test machines have no image tools."""
import struct
import sys
import zlib


def main(source, target):
    data = open(source, "rb").read()
    endian = ">" if struct.unpack(">I", data[:4])[0] < 4096 else "<"
    fields = struct.unpack(endian + "25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"xwd-to-png: {bits_per_pixel} bits per pixel are not supported")
    pixels = data[header_size + 12 * ncolors:]
    order = "<" if byte_order == 0 else ">"
    step = bits_per_pixel // 8
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        line = pixels[y * bytes_per_line:(y + 1) * bytes_per_line]
        for x in range(width):
            raw = line[x * step:(x + 1) * step] + (b"\0" if step == 3 else b"")
            value = struct.unpack(order + "I", raw)[0]
            rows.extend((value & m) >> s for m, s in zip(masks, shifts))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: xwd-to-png.py XWD_FILE PNG_FILE")
    main(sys.argv[1], sys.argv[2])
