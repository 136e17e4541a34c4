// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace resource {

// The numbers of the glyphs the game may draw, from a face FreeType has
// opened and checked at the status text's size, or a bitmap face at its
// strike: a glyph table (shared/GlyphTable) in `table`, or why there is
// none. An outline is copied in font units, a TrueType one exactly, a CFF
// or Type 1 one with its cubics made quadratic (cubicToleranceEms); a
// bitmap glyph is traced, one rectangle a run of set pixels in a row.
std::string extractGlyphs(FT_Face face, std::vector<unsigned char>& table);

} // namespace resource
