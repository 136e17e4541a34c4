// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "game/GlyphTableReader.h"

#include <vector>

// A TrueType font of the game's own from a checked glyph table: the only
// kind of font SFML, and its FreeType, ever opens in the game. Simple
// glyphs without instructions in glyf, one after another; a format 4
// Unicode map of the characters; the metrics and kerning (a format 0 kern
// table, which SFML 2.5 reads through FT_Get_Kerning) as the table gives
// them. Every number the table holds lies within what these tables store,
// so the font is well formed whatever the worker wrote.
std::vector<unsigned char> writeTrueType(const CheckedGlyphs& font);
