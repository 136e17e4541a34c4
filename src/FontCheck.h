// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace resource {

// Why SFML must not be given this font, or the empty string: FreeType
// cannot open it, it has no Unicode character map or cannot be set to the
// status text's size, one of its printable ASCII glyphs has an outline that
// costs more to draw than the limits allow, alone or with the others, or,
// rendered as SFML renders it, would not fit SFML's first glyph page. A
// font can make FreeType run for ever: the check runs where it can be
// stopped, in a decoder worker.
std::string fontRefusal(const std::vector<unsigned char>& bytes);

} // namespace resource
