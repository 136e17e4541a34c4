// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

// Text as a line of the game's may hold it: every control character
// written as an escape (a newline as \n, a tab as \t, a carriage return as
// \r, any other as \xHH), so that a file's name or a library's words never
// split the line or move the terminal's cursor. A backslash stays as it
// is; well-formed UTF-8, a name's letters beyond ASCII, stays too, but its
// C1 controls (U+0080 to U+009F) and every byte that is not part of
// well-formed UTF-8 are written \xHH, byte by byte.
std::string printableText(std::string_view text);
