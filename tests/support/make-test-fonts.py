#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Writes the fonts the font check is tested on, all drawn here:
#   zigzag.ttf        TrueType: one glyph, a zig-zag of 16,000 points, for
#                     every printable character (48 KiB)
#   zigzag-subrs.otf  CFF: a zig-zag of 4,080 points drawn by nested
#                     subroutines, every level calling the next twice (2 KiB)
#   endless-subrs.otf CFF: sixteen levels of subroutines, each calling the
#                     next forty times, drawing nothing (2 KiB)
#   distressed.ttf    TrueType: a rough, hand-drawn looking letter for each
#                     printable character, its edges a pixel or less long,
#                     speckled with holes, as distressed display fonts are
#                     (up to 662 points a glyph, 120 KiB)
#   teeth.ttf         TrueType: a zig-zag of 2,200 points, teeth 0.6 px
#                     tall, for every printable character
#   comb.ttf          TrueType: a zig-zag of 100 points, teeth 100 px tall,
#                     for every printable character
#   private-table.woff  WOFF: a square for every printable character and a
#                     private table of 30 MiB of zeros, which packs to
#                     about 30 KiB and FreeType unpacks whole
#   unfilled.bdf      BDF: 8 x 8 squares for the printable characters and
#                     690 glyphs of 512 x 1023 pixels without their rows,
#                     whose bitmaps FreeType makes all the same (70 KiB)
#   dejavu.woff, dejavu.woff2  Debian's DejaVu Sans, packed as the web
#                     serves fonts (WOFF2 needs python3-brotli)
#   png-glyphs.ttf    colour bitmaps (CBDT): a black 16 x 20 PNG for every
#                     printable character, one 30 px strike, as emoji
#                     fonts store their glyphs (11 KiB)
#   tests/support/make-test-fonts.py OUTDIR
# Debian's python3 (fonttools): /usr/bin/python3, not another on the PATH.
import math
import random
import struct
import sys
import zlib

from fontTools.ttLib import TTFont, newTable

from fontTools.cffLib import SubrsIndex
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.BitmapGlyphMetrics import SmallGlyphMetrics
from fontTools.ttLib.tables.C_B_D_T_ import cbdt_bitmap_format_17
from fontTools.ttLib.tables.E_B_L_C_ import SbitLineMetrics, Strike, eblc_index_sub_table_1

printable = [chr(c) for c in range(0x20, 0x7F)]


def glyph_name(character):
    return "g%02x" % ord(character)


def finish(builder, family, names, advance, ascent, descent, path):
    builder.setupHorizontalMetrics({name: (advance, 0) for name in names})
    builder.setupHorizontalHeader(ascent=ascent, descent=descent)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ascent, sTypoDescender=descent, usWinAscent=ascent, usWinDescent=-descent)
    builder.setupPost()
    builder.save(path)


def truetype(path, family, em, glyphs, cmap, advance, ascent, descent):
    builder = FontBuilder(em, isTTF=True)
    builder.setupGlyphOrder(list(glyphs))
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    finish(builder, family, list(glyphs), advance, ascent, descent, path)


def drawn(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


# Teeth a unit apart, running to and fro over 200 units.
def zigzag_ttf(path, family, em, points, height):
    teeth = []
    for i in range(points):
        across = i % 200 if i // 200 % 2 == 0 else 200 - i % 200
        teeth.append((8 + across, 0 if i % 2 == 0 else height))
    glyphs = {".notdef": drawn([]), "zigzag": drawn([teeth])}
    truetype(path, family, em, glyphs, {ord(c): "zigzag" for c in printable}, em, em, 0)


def cff(path, family, charstring, subrs):
    builder = FontBuilder(1000, isTTF=False)
    names = [".notdef", "drawn"]
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({ord(c): "drawn" for c in printable})
    empty = T2CharStringPen(width=500, glyphSet=None).getCharString()
    builder.setupCFF(family, {"FullName": family}, {".notdef": empty, "drawn": empty}, {})
    top = builder.font["CFF "].cff.topDictIndex[0]
    index = SubrsIndex()
    for program in subrs:
        index.append(T2CharString(program=program))
    top.Private.Subrs = index
    top.CharStrings["drawn"].program = charstring
    # fontTools would run the charstrings for the glyphs' boxes.
    builder.font.recalcBBoxes = False
    finish(builder, family, names, 500, 800, -200, path)


# Subroutine n is called as n - 107, CFF's bias for fewer than 1240.
def call(n):
    return [n - 107, "callsubr"]


# The leaf draws 24 teeth 600 units tall, 12 to the right and 12 back, in
# one rlineto of the 48 arguments the stack holds; each of seven levels
# calls the one below twice; the glyph calls the top once and the leaf 42
# times: 170 leaves, 4,080 points, just past the limit. FreeType grows a CFF
# outline 8 points at a time, so its first load costs the square of its
# points: 28,800 took 35 to 55 ms here, 9,600 under AddressSanitizer 390 ms,
# past the check's 250.
def zigzag_cff(path):
    leaf = []
    for i in range(24):
        leaf += [20 if i < 12 else -20, 600 if i % 2 == 0 else -600]
    subrs = [leaf + ["rlineto", "return"]]
    for level in range(1, 8):
        subrs.append(call(level - 1) * 2 + ["return"])
    charstring = [100, 100, "rmoveto"] + call(7) + call(0) * 42 + ["endchar"]
    cff(path, "ZigZagSubrs", charstring, subrs)


def endless_subrs(path):
    subrs = [["return"]]
    for level in range(1, 16):
        subrs.append(call(level - 1) * 40 + ["return"])
    cff(path, "EndlessSubrs", [100, 100, "rmoveto"] + call(15) + ["endchar"], subrs)


# An em of 1000 units, 30 px: a pixel is 33 units. Each letter is a few
# rough strokes, their outlines wobbling every 15 to 30 units, with holes
# knocked out of them.
def rough_loop(rng, cx, cy, rx, ry, step, clockwise):
    points = []
    circumference = 2 * math.pi * math.sqrt((rx * rx + ry * ry) / 2)
    count = max(8, int(circumference / step))
    for i in range(count):
        angle = 2 * math.pi * i / count * (-1 if clockwise else 1)
        wobble = 1 + rng.uniform(-0.06, 0.06)
        points.append((round(cx + rx * wobble * math.cos(angle)), round(cy + ry * wobble * math.sin(angle))))
    return points


def distressed_glyph(rng, character):
    contours = []
    if character == " ":
        return drawn([])
    for _ in range(rng.randint(2, 3)):
        cx, cy = rng.randint(200, 400), rng.randint(150, 550)
        rx, ry = rng.randint(120, 220), rng.randint(60, 260)
        contours.append(rough_loop(rng, cx, cy, rx, ry, rng.randint(15, 30), False))
        for _ in range(rng.randint(8, 14)):
            hole = rough_loop(rng, cx + rng.randint(-rx // 2, rx // 2), cy + rng.randint(-ry // 2, ry // 2),
                              rng.randint(8, 25), rng.randint(8, 25), 8, True)
            contours.append(hole)
    return drawn(contours)


def distressed_ttf(path):
    rng = random.Random(22)
    glyphs = {".notdef": drawn([])}
    for character in printable:
        glyphs[glyph_name(character)] = distressed_glyph(rng, character)
    truetype(path, "Distressed", 1000, glyphs, {ord(c): glyph_name(c) for c in printable}, 600, 800, -200)


def private_table_woff(path):
    square = drawn([[(100, 0), (100, 500), (500, 500), (500, 0)]])
    glyphs = {".notdef": drawn([]), "square": square}
    truetype(path, "PrivateTable", 1000, glyphs, {ord(c): "square" for c in printable}, 600, 800, -200)
    font = TTFont(path)
    private = newTable("KRVP")
    private.data = bytes(30 << 20)
    font["KRVP"] = private
    font.flavor = "woff"
    font.save(path)


def bdf_glyph(name, code, width, height, rows):
    return ("STARTCHAR %s\nENCODING %d\nSWIDTH 500 0\nDWIDTH %d 0\nBBX %d %d 0 0\nBITMAP\n%sENDCHAR\n"
            % (name, code, width, width, height, rows))


def unfilled_bdf(path, large):
    glyphs = [bdf_glyph(glyph_name(c), ord(c), 8, 8, "FF\n" * 8) for c in printable]
    glyphs += [bdf_glyph("u%04x" % (0x4E00 + i), 0x4E00 + i, 512, 1023, "") for i in range(large)]
    head = ("STARTFONT 2.1\nFONT -korvandi-unfilled-medium-r-normal--30-300-75-75-c-80-iso10646-1\n"
            "SIZE 30 72 72\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\nPIXEL_SIZE 30\n"
            "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 30\nENDPROPERTIES\n")
    with open(path, "w") as bdf:
        bdf.write(head + "CHARS %d\n" % len(glyphs) + "".join(glyphs) + "ENDFONT\n")


# A PNG of black, opaque RGBA pixels: FreeType, asked for no colour, makes
# each full coverage.
def png(width, height):
    rows = b"".join(b"\0" + bytes((0, 0, 0, 255)) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# Glyphs as PNG images only, in CBDT with their index in CBLC: the outlines
# are empty, so FreeType shows the strike or nothing.
def png_glyphs(path, size, width, height):
    names = [".notdef"] + [glyph_name(c) for c in printable]
    builder = FontBuilder(size, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({ord(c): glyph_name(c) for c in printable})
    builder.setupGlyf({name: TTGlyphPen(None).glyph() for name in names})
    finish(builder, "PngGlyphs", names, width + 2, height + 4, -6, path)
    font = TTFont(path)
    glyphs = {}
    for name in names[1:]:
        glyph = cbdt_bitmap_format_17(None, font)
        glyph.metrics = SmallGlyphMetrics()
        glyph.metrics.height, glyph.metrics.width = height, width
        glyph.metrics.BearingX, glyph.metrics.BearingY, glyph.metrics.Advance = 1, height, width + 2
        glyph.imageData = png(width, height)
        glyphs[name] = glyph
    strike = Strike()
    for direction in ("hori", "vert"):
        lines = SbitLineMetrics()
        for field, value in (("ascender", height + 4), ("descender", -6), ("widthMax", width + 2),
                             ("caretSlopeNumerator", 0), ("caretSlopeDenominator", 0), ("caretOffset", 0),
                             ("minOriginSB", 0), ("minAdvanceSB", 0), ("maxBeforeBL", height + 4),
                             ("minAfterBL", -6), ("pad1", 0), ("pad2", 0)):
            setattr(lines, field, value)
        setattr(strike.bitmapSizeTable, direction, lines)
    table = strike.bitmapSizeTable
    table.colorRef, table.ppemX, table.ppemY, table.bitDepth, table.flags = 0, size, size, 32, 1
    table.startGlyphIndex, table.endGlyphIndex = 1, len(names) - 1
    index = eblc_index_sub_table_1(None, font)
    index.indexFormat, index.imageFormat, index.names = 1, 17, names[1:]
    strike.indexSubTables = [index]
    font["CBDT"] = newTable("CBDT")
    font["CBDT"].version, font["CBDT"].strikeData = 3.0, [glyphs]
    font["CBLC"] = newTable("CBLC")
    font["CBLC"].version, font["CBLC"].strikes = 3.0, [strike]
    font.save(path)


def packed(source, path, flavor):
    font = TTFont(source)
    font.flavor = flavor
    font.save(path)


out = sys.argv[1]
# An em of 256 units: a unit is about an eighth of a pixel at 30 px; the teeth
# are 200 units tall, each step stored in a byte.
zigzag_ttf(out + "/zigzag.ttf", "ZigZag", 256, 16000, 200)
zigzag_ttf(out + "/teeth.ttf", "Teeth", 1000, 2200, 20)
zigzag_cff(out + "/zigzag-subrs.otf")
endless_subrs(out + "/endless-subrs.otf")
distressed_ttf(out + "/distressed.ttf")
# An em of 30 units: a unit is a pixel at 30 px. 99 steps of 1 + 100 px
# and the closing one of 99 + 100: 10,198 pixels of edges in a box of
# 99 x 100 pixels.
zigzag_ttf(out + "/comb.ttf", "Comb", 30, 100, 100)
private_table_woff(out + "/private-table.woff")
unfilled_bdf(out + "/unfilled.bdf", 690)
dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
packed(dejavu, out + "/dejavu.woff", "woff")
packed(dejavu, out + "/dejavu.woff2", "woff2")
png_glyphs(out + "/png-glyphs.ttf", 30, 16, 20)
