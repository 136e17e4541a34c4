// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

// A font file's way through the game without the processes: the worker's
// check and glyph table, the game's reading of it and the font it writes.
struct RebuiltFont {
    // Why the font did not come through, the check's or the reader's.
    std::string refusal;
    std::vector<unsigned char> table;
    std::vector<unsigned char> font;
};

RebuiltFont rebuiltFont(const std::vector<unsigned char>& file);
