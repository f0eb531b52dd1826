#!/usr/bin/env python3
"""Stores the larger images of an icon file as PNG, as Windows reads them
since Vista: the same pixels in a fraction of the bytes of a bitmap.
Usage: pack-icon.py <icon> [<smallest size stored as PNG>, default 40]"""
import struct
import sys
import zlib


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bitmap_to_png(data):
    header_size, width, height2, _, bits = struct.unpack_from("<IiiHH", data)
    if header_size != 40 or bits != 32:
        return None  # already PNG, or a kind this tool leaves alone
    height = height2 // 2
    stride = width * 4
    pixels = data[header_size:header_size + stride * height]
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up BGRA to top-down RGBA
        line = pixels[y * stride:(y + 1) * stride]
        rows.append(b"".join(bytes((line[x + 2], line[x + 1], line[x], line[x + 3]))
                             for x in range(0, stride, 4)))
    return png(width, height, rows)


def main():
    path = sys.argv[1]
    smallest = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    data = open(path, "rb").read()
    _, kind, count = struct.unpack_from("<HHH", data)
    entries = []
    for index in range(count):
        fields = list(struct.unpack_from("<BBBBHHII", data, 6 + 16 * index))
        width = fields[0] or 256
        image = data[fields[7]:fields[7] + fields[6]]
        if width >= smallest:
            image = bitmap_to_png(image) or image
        entries.append((fields, image))
    out = struct.pack("<HHH", 0, kind, count)
    offset = 6 + 16 * count
    for fields, image in entries:
        fields[6], fields[7] = len(image), offset
        out += struct.pack("<BBBBHHII", *fields)
        offset += len(image)
    out += b"".join(image for _, image in entries)
    open(path, "wb").write(out)


if __name__ == "__main__":
    main()
