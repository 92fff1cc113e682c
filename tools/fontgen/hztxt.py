#!/usr/bin/env python3
"""Builds the Hztxt.shx big font from free stroke data.

Full-width ASCII comes from the Hershey simplex font, the GB2312 hanzi from the stroke centre
lines ("medians") of hanzi-writer-data. Every stroke is written with pen up/down and the 8 and 9
displacement codes only, so what the interpreter plots is exactly the source's polylines,
quantised to the font grid of 127 units to the glyph height.

File layout (little-endian): signature ending in a zero byte; the entry count N; the header words
(character count, escape-range count, the ranges) followed by the font's own entry (code 0,
length, offset); N index entries (code, length, offset); the definitions.
"""
import argparse
import json
import os
import struct
import sys

SIGNATURE = b"AutoCAD-86 bigfont 1.0\r\n\x1a\x00"
FONT_NAME = b"Hztxt GB2312 stroke font"
EM = 127  # font units in the glyph height: the interpreter scales by 1/127

# Printable ASCII drawn with a code other than 0xA3 followed by 0x80 + the character.
SPECIAL_CODES = {" ": 0xA1A1, '"': 0xA1B0, "$": 0xA1E7, "'": 0xA1AE, ".": 0xA1A3, "`": 0xA3AE, "~": 0xA1D7}

# hanzi-writer-data draws in a 1024 box whose y runs from -124 (bottom) to 900 (top).
HANZI_BOX = 1024
HANZI_BOTTOM = -124
# Hershey simplex rows run downwards from -16 (top of brackets) to 16 (bottom of descenders).
HERSHEY_TOP = -16
HERSHEY_SPAN = 32


def full_width_code(ch):
    return SPECIAL_CODES.get(ch, 0xA300 | (0x80 + ord(ch)))


def gb2312_hanzi():
    """(code, character) for the 6,763 hanzi: rows 0xB0 to 0xF7, cells 0xA1 to 0xFE."""
    out = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                ch = bytes([lead, trail]).decode("gb2312")
            except UnicodeDecodeError:
                continue  # the five empty cells at the end of row 0xD7
            out.append(((lead << 8) | trail, ch))
    return out


def read_hershey(path):
    """Strokes of the 95 glyphs of a .jhf file (ASCII 32 to 126 in order), in Hershey coordinates."""
    with open(path, "r", encoding="ascii") as f:
        text = f.read()
    glyphs = []
    pos = 0
    while pos < len(text) and len(glyphs) < 95:
        while text[pos] in "\r\n":
            pos += 1
        count = int(text[pos + 5:pos + 8])
        pos += 8
        pairs = []
        while len(pairs) < count:  # a long glyph may continue on the next line
            if text[pos] in "\r\n":
                pos += 1
                continue
            pairs.append(text[pos:pos + 2])
            pos += 2
        strokes, current = [], []
        for pair in pairs[1:]:  # the first pair holds the side bearings
            if pair == " R":
                strokes.append(current)
                current = []
            else:
                current.append((ord(pair[0]) - ord("R"), ord(pair[1]) - ord("R")))
        strokes.append(current)
        glyphs.append([s for s in strokes if len(s) >= 2])
    if len(glyphs) != 95:
        sys.exit(f"{path}: expected 95 glyphs, found {len(glyphs)}")
    return glyphs


def hershey_to_font(strokes):
    scale = EM / HERSHEY_SPAN
    return [[(round(x * scale), round((HERSHEY_TOP + HERSHEY_SPAN - y) * scale)) for x, y in s] for s in strokes]


def hanzi_to_font(medians):
    scale = EM / HANZI_BOX
    return [[(round(x * scale), round((y - HANZI_BOTTOM) * scale)) for x, y in s] for s in medians]


def signed_byte(v):
    if not -128 <= v <= 127:
        raise ValueError(f"displacement {v} does not fit a byte")
    return v & 0xFF


def encode(strokes):
    """Definition bytes: for each stroke a pen-up move (8) to its start, pen down (1), the run of
    displacements (9 ... 0 0), pen up (2); a closing 0 ends the definition."""
    out = bytearray()
    cx = cy = 0
    for stroke in strokes:
        points = [stroke[0]] + [p for a, p in zip(stroke, stroke[1:]) if p != a]
        if len(points) < 2:
            continue
        x, y = points[0]
        out += bytes([8, signed_byte(x - cx), signed_byte(y - cy), 1, 9])
        for nx, ny in points[1:]:
            out += bytes([signed_byte(nx - x), signed_byte(ny - y)])
            x, y = nx, ny
        out += bytes([0, 0, 2])
        cx, cy = x, y
    out.append(0)
    return bytes(out)


def build_font(glyphs):
    """glyphs: list of (code, definition bytes), in code order."""
    info = FONT_NAME + bytes([0, EM, 0, 0, EM, 0])  # name, height, 0, modes, width, end
    escape_ranges = [(0xA1, 0xF7)]
    head = bytearray(SIGNATURE)
    head += struct.pack("<H", len(glyphs))
    head += struct.pack("<HH", len(glyphs) + 1, len(escape_ranges))
    for lo, hi in escape_ranges:
        head += struct.pack("<HH", lo, hi)
    info_entry_at = len(head)
    head += struct.pack("<HHI", 0, len(info), 0)  # the font's own entry; offset filled in below
    offset = len(head) + 8 * len(glyphs) + len(info)
    index = bytearray()
    for code, definition in glyphs:
        if len(definition) > 0xFFFF:
            raise ValueError(f"glyph {code:04X} is too long")
        index += struct.pack("<HHI", code, len(definition), offset)
        offset += len(definition)
    struct.pack_into("<HHI", head, info_entry_at, 0, len(info), len(head) + len(index))
    return bytes(head + index + info + b"".join(d for _, d in glyphs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--hershey", default="/usr/share/hershey-fonts/rowmans.jhf")
    parser.add_argument("--hanzi", required=True, help="the hanzi-writer-data package folder")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    glyphs = {}
    for i, strokes in enumerate(read_hershey(args.hershey)):
        glyphs[full_width_code(chr(32 + i))] = encode(hershey_to_font(strokes))

    missing = []
    for code, ch in gb2312_hanzi():
        path = os.path.join(args.hanzi, ch + ".json")
        if not os.path.exists(path):
            missing.append(ch)
            continue
        with open(path, encoding="utf-8") as f:
            glyphs[code] = encode(hanzi_to_font(json.load(f)["medians"]))
    if missing:
        sys.exit(f"{len(missing)} hanzi have no stroke data: {''.join(missing[:40])}")

    data = build_font(sorted(glyphs.items()))
    with open(args.out, "wb") as f:
        f.write(data)
    print(f"{args.out}: {len(glyphs)} glyphs, {len(data)} bytes")


if __name__ == "__main__":
    main()
