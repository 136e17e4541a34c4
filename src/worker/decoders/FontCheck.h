// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resource {

// A font's check: why the game must not draw it, or the empty string; the
// most FreeType held for it at once on the way, with the font open and its
// printable glyphs loaded and rendered as SFML does; and, for a font that
// passed, the table of its glyphs (shared/GlyphTable) the game writes its
// own font from.
struct FontVerdict {
    std::string refusal;
    std::uint64_t freetypeBytes = 0;
    std::vector<unsigned char> table;
};

// FreeType cannot open the font within its budget of memory
// (fontBytesBudget), it has no Unicode character map or cannot be set to
// the status text's size (a bitmap font: to a strike, the one nearest
// it), one of its printable ASCII glyphs has an outline
// that costs more to draw than the limits allow, alone or with the others,
// or, rendered as SFML renders it, would not fit SFML's first glyph page;
// or its glyphs' numbers are beyond what a glyph table holds.
// A font can make FreeType run for ever: the check runs where it can be
// stopped, in a decoder worker.
FontVerdict checkFont(const std::vector<unsigned char>& bytes);

} // namespace resource
