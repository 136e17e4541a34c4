// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/GlyphTable.h"

#include <cstdint>
#include <string>
#include <vector>

// A font's glyph table as a decoder worker wrote it, copied out of the
// room and checked number by number before the game writes a font from it
// (TrueTypeWriter): whatever the worker wrote, what passes makes a well
// formed TrueType font within the game's limits.
struct CheckedGlyph {
    glyphs::GlyphRecord record;
    // The glyph's own: the last point of each contour, increasing.
    std::vector<std::uint32_t> contourEnds;
    std::vector<glyphs::PointRecord> points;
};

struct CheckedGlyphs {
    glyphs::TableHeader header;
    // Glyph 0 is .notdef; then characters the game draws, increasing.
    std::vector<CheckedGlyph> glyphs;
    // Pairs of glyphs above, increasing.
    std::vector<glyphs::KerningRecord> kerning;
};

struct GlyphTableRead {
    // What cannot be true of the table, or the empty string.
    std::string fault;
    CheckedGlyphs font;
};

// The table in the first `written` bytes of `room`, which the caller has
// held to the room's size. The bytes are copied first: the worker could
// change the room while it is read.
GlyphTableRead readGlyphTable(const unsigned char* room, std::uint64_t written);
