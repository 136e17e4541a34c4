// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>

// A font as a decoder worker hands it to the game: the numbers of the
// glyphs the game may draw, in the room of the font's request, from which
// the game writes a TrueType font of its own. No byte of the player's font
// crosses. The records follow one another, each kind in one run:
//
//   TableHeader, GlyphRecord × glyphCount, ContourEnd × contourCount,
//   PointRecord × pointCount, KerningRecord × kerningCount
//
// Every record is of 32-bit fields, so that each lies aligned and any
// value a worker writes is one the game can hold and check.
namespace glyphs {

struct TableHeader {
    std::uint32_t glyphCount = 0;
    // Of all the glyphs together.
    std::uint32_t contourCount = 0;
    std::uint32_t pointCount = 0;
    std::uint32_t kerningCount = 0;
    // In font units, as FreeType reports them (FT_FaceRec): the line
    // spacing is SFML's, `height`.
    std::int32_t unitsPerEm = 0;
    std::int32_t ascender = 0;
    std::int32_t descender = 0;
    std::int32_t height = 0;
    std::int32_t underlinePosition = 0;
    std::int32_t underlineThickness = 0;
};

// Glyph 0 is the font's .notdef, of character 0; the others are of the
// characters the game draws, in increasing order.
struct GlyphRecord {
    std::uint32_t character = 0;
    std::int32_t advance = 0;
    std::uint32_t contourCount = 0;
    std::uint32_t pointCount = 0;
};

// The index, among its glyph's points, of a contour's last point.
struct ContourEnd {
    std::uint32_t lastPoint = 0;
};

// In font units, on the curve (1) or a quadratic control point (0), as
// TrueType's glyf holds them.
struct PointRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t onCurve = 0;
};

// Between glyph indices of the table, in increasing order of the pair.
struct KerningRecord {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::int32_t value = 0;
};

// The bytes a table of these counts takes.
std::uint64_t tableBytes(const TableHeader& header);

// Why the header's units per em or line metrics are beyond the game's
// limits, or the empty string: what the worker holds a font to, and the
// game a table.
std::string metricsFault(const TableHeader& header);

} // namespace glyphs
