#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Writes the font reproducer of the fault the font target found: an
# OpenType (CFF) font whose head table gives 16 units to the em while its
# outlines are drawn 4000 units wide and 1000 tall, so every glyph comes out 250 em
# wide and SFML grows its glyph page to hundreds of megabytes.
#   tools/fuzz/huge-glyph-font.py OUT.otf
# Debian's python3 (fonttools): /usr/bin/python3, not another on the PATH.
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen

characters = "Sand: 0123456789.%Bghlt-e+Time"
names = [".notdef", "box"]


def box():
    pen = T2CharStringPen(width=4000, glyphSet=None)
    pen.moveTo((50, -200))
    pen.lineTo((3950, -200))
    pen.lineTo((3950, 800))
    pen.lineTo((50, 800))
    pen.closePath()
    return pen.getCharString()


builder = FontBuilder(16, isTTF=False)
builder.setupGlyphOrder(names)
builder.setupCharacterMap({ord(c): "box" for c in characters})
builder.setupCFF("HugeGlyphs", {"FullName": "HugeGlyphs"}, {name: box() for name in names}, {})
builder.setupHorizontalMetrics({name: (4000, 50) for name in names})
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupNameTable({"familyName": "HugeGlyphs", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
builder.setupPost()
builder.save(sys.argv[1])
