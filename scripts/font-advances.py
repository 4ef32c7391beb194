#!/usr/bin/env python3
"""Prints the advance widths of a TrueType font's characters that the drive map writes, in
thousandths of an em, as a C++ table: font-advances.py FONT.ttf NAME."""
import struct
import sys

RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x2013, 0x2014), (0x2026, 0x2026), (0x2212, 0x2212),
          (0x2400, 0x2426), (0xFFFD, 0xFFFD)]


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        found[tag.decode()] = data[offset:offset + length]
    return found


def glyph_of(cmap):
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if platform == 3 and encoding == 1 and struct.unpack(">H", cmap[offset:offset + 2])[0] == 4:
            sub = cmap[offset:]
            segments = struct.unpack(">H", sub[6:8])[0] // 2
            ends = struct.unpack(f">{segments}H", sub[14:14 + 2 * segments])
            at = 16 + 2 * segments
            starts = struct.unpack(f">{segments}H", sub[at:at + 2 * segments])
            deltas = struct.unpack(f">{segments}h", sub[at + 2 * segments:at + 4 * segments])
            range_at = at + 4 * segments
            offsets = struct.unpack(f">{segments}H", sub[range_at:range_at + 2 * segments])

            def lookup(code):
                for s in range(segments):
                    if starts[s] <= code <= ends[s]:
                        if offsets[s] == 0:
                            return (code + deltas[s]) & 0xFFFF
                        where = range_at + 2 * s + offsets[s] + 2 * (code - starts[s])
                        glyph = struct.unpack(">H", sub[where:where + 2])[0]
                        return (glyph + deltas[s]) & 0xFFFF if glyph else 0
                return 0
            return lookup
    raise SystemExit("no Unicode cmap")


def main():
    data = open(sys.argv[1], "rb").read()
    t = tables(data)
    units = struct.unpack(">H", t["head"][18:20])[0]
    metrics = struct.unpack(">H", t["hhea"][34:36])[0]
    widest = struct.unpack(">H", t["hhea"][10:12])[0]
    lookup = glyph_of(t["cmap"])

    def advance(glyph):
        glyph = min(glyph, metrics - 1)
        return struct.unpack(">H", t["hmtx"][4 * glyph:4 * glyph + 2])[0]

    print(f"// {sys.argv[2]}: made by scripts/font-advances.py from {sys.argv[1].split('/')[-1]}")
    print(f"const FontAdvances {sys.argv[2]} = {{{round(widest * 1000 / units)}, {{")
    for first, last in RANGES:
        values = [round(advance(lookup(c)) * 1000 / units) if lookup(c) else round(widest * 1000 / units)
                  for c in range(first, last + 1)]
        print(f"    {{0x{first:04X}, {{{', '.join(map(str, values))}}}}},")
    print("}};")


main()
