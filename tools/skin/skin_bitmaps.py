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

Pictures with a shape on them (button faces, glyphs, a logo) add, in the
order they are painted:

    RECT X Y W H RRGGBB     a filled rectangle (X, Y its top left)
    POLY RRGGBB X,Y;X,Y;... a filled polygon: every pixel whose centre lies
                            inside it
    TEXT X Y SCALE RRGGBB WORD
                            WORD in the built-in 5 x 7 letters, each dot
                            SCALE x SCALE pixels, one dot column between
                            letters; "_" in WORD stands for a space

A FILE ending in ".ico" is written as an icon of that one 24-bit picture,
every pixel opaque. A FILE ending in ".cur" is written as a cursor: pixels
left in the FILL colour are transparent, and

    HOT X Y                 places the cursor's hot spot (0 0 without it)
"""
import os
import struct
import sys


# 5 x 7 letters, one string per row, "#" a dot.
FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "G": [" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    " ": ["     "] * 7,
}


def paint_rect(rows, x, y, w, h, colour):
    for yy in range(max(0, y), min(len(rows), y + h)):
        for xx in range(max(0, x), min(len(rows[0]), x + w)):
            rows[yy][xx] = colour


def paint_polygon(rows, points, colour):
    # Even-odd rule at each pixel's centre.
    for y in range(len(rows)):
        cy = y + 0.5
        for x in range(len(rows[0])):
            cx = x + 0.5
            inside = False
            for i in range(len(points)):
                (x1, y1), (x2, y2) = points[i], points[i - 1]
                if (y1 > cy) != (y2 > cy) and cx < x1 + (cy - y1) * (x2 - x1) / (y2 - y1):
                    inside = not inside
            if inside:
                rows[y][x] = colour


def paint_text(rows, x, y, scale, colour, word):
    for letter in word.replace("_", " "):
        glyph = FONT[letter]
        for gy, line in enumerate(glyph):
            for gx, dot in enumerate(line):
                if dot == "#":
                    paint_rect(rows, x + gx * scale, y + gy * scale, scale, scale, colour)
        x += 6 * scale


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


def mark(rows, width, height, axis, colour):
    marked = picture(width, height, None, [(axis, colour)])
    return [[m if m is not None else r for r, m in zip(row, mrow)] for row, mrow in zip(rows, marked)]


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


def encode_icon(rows, width, height):
    bitmap = encode(rows, width, height, 24)[14:]  # the header and rows, no file header
    info = bytearray(bitmap[:40])
    info[8:12] = struct.pack("<i", height * 2)  # the colour rows, then the mask's
    mask_stride = (width + 31) // 32 * 4
    image = bytes(info) + bitmap[40:] + b"\0" * (mask_stride * height)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 24, len(image), 6 + 16)
    return head + entry + image


def encode_cursor(rows, width, height, transparent, hot):
    shown = [[colour if colour != transparent else (0, 0, 0) for colour in row] for row in rows]
    bitmap = encode(shown, width, height, 24)[14:]
    info = bytearray(bitmap[:40])
    info[8:12] = struct.pack("<i", height * 2)  # the colour rows, then the mask's
    mask_stride = (width + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):  # bottom-up; a set bit lets the screen through
        line = bytearray(mask_stride)
        for x, colour in enumerate(row):
            if colour == transparent:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    image = bytes(info) + bitmap[40:] + bytes(mask)
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    return head + entry + image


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
            rows = picture(width, height, parse_colour(fill), [])
            hot = (0, 0)
            rest = fields[5:]
            while rest:
                keyword = rest[0]
                if keyword == "MARK" and len(rest) >= 3:
                    rows = mark(rows, width, height, rest[1], parse_colour(rest[2]))
                    rest = rest[3:]
                elif keyword == "RECT" and len(rest) >= 6:
                    x, y, w, h = (int(v) for v in rest[1:5])
                    paint_rect(rows, x, y, w, h, parse_colour(rest[5]))
                    rest = rest[6:]
                elif keyword == "POLY" and len(rest) >= 3:
                    points = [tuple(float(v) for v in p.split(",")) for p in rest[2].split(";")]
                    paint_polygon(rows, points, parse_colour(rest[1]))
                    rest = rest[3:]
                elif keyword == "HOT" and len(rest) >= 3:
                    hot = (int(rest[1]), int(rest[2]))
                    rest = rest[3:]
                elif keyword == "TEXT" and len(rest) >= 6:
                    paint_text(rows, int(rest[1]), int(rest[2]), int(rest[3]), parse_colour(rest[4]), rest[5])
                    rest = rest[6:]
                else:
                    raise ValueError("bad line: " + line)
            with open(os.path.join(folder, name), "wb") as out:
                if name.endswith(".ico"):
                    out.write(encode_icon(rows, width, height))
                elif name.endswith(".cur"):
                    out.write(encode_cursor(rows, width, height, parse_colour(fill), hot))
                else:
                    out.write(encode(rows, width, height, bits))


if __name__ == "__main__":
    main()
