#!/usr/bin/env python3
"""Writes the suite's skin bitmaps (BMP files) from a small table.

    skin_bitmaps.py TABLE OUTPUT_FOLDER

Each line of the table (blank lines and lines starting with # aside):

    FILE WIDTH HEIGHT BITS FILL [MARK AXIS COLOUR]...

FILE is written into the output folder; BITS is 4, 8, 24 or 32; FILL and
COLOUR are RRGGBB. "MARK x RRGGBB" paints the first column in that colour,
"MARK y RRGGBB" the first row, "MARK X" and "MARK Y" the last column and
row; "MARK b RRGGBB" a one-pixel border. Pictures of 4 and 8 bits get a
colour table of the colours they use.
"""
import os
import struct
import sys


def parse_colour(text):
    value = int(text, 16)
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def picture(width, height, fill, marks):
    rows = [[fill] * width for _ in range(height)]  # top row first
    for axis, colour in marks:
        for y in range(height):
            for x in range(width):
                edge = {
                    "x": x == 0,
                    "X": x == width - 1,
                    "y": y == 0,
                    "Y": y == height - 1,
                    "b": x in (0, width - 1) or y in (0, height - 1),
                }[axis]
                if edge:
                    rows[y][x] = colour
    return rows


def encode(rows, width, height, bits):
    table = []
    if bits <= 8:
        for row in rows:
            for colour in row:
                if colour not in table:
                    table.append(colour)
        if len(table) > (1 << bits):
            raise ValueError("too many colours for %d bits" % bits)
        table += [(0, 0, 0)] * ((1 << bits) - len(table))
    stride = (width * bits + 31) // 32 * 4
    data = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        if bits == 4:
            indices = [table.index(c) for c in row] + [0]
            for i in range(0, width, 2):
                line.append(indices[i] << 4 | (indices[i + 1] if i + 1 < width else 0))
        elif bits == 8:
            line += bytes(table.index(c) for c in row)
        else:
            for r, g, b in row:
                line += bytes((b, g, r)) + (b"\0" if bits == 32 else b"")
        line += b"\0" * (stride - len(line))
        data += line
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in table)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(table), 0)
    return header + info + palette + bytes(data)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    table, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with open(table) as lines:
        for line in lines:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            name, width, height, bits, fill = fields[0], int(fields[1]), int(fields[2]), int(fields[3]), fields[4]
            marks = []
            rest = fields[5:]
            while rest:
                if rest[0] != "MARK" or len(rest) < 3:
                    raise ValueError("bad line: " + line)
                marks.append((rest[1], parse_colour(rest[2])))
                rest = rest[3:]
            rows = picture(width, height, parse_colour(fill), marks)
            with open(os.path.join(folder, name), "wb") as out:
                out.write(encode(rows, width, height, bits))


if __name__ == "__main__":
    main()
