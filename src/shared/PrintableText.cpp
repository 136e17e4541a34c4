// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/PrintableText.h"

std::string printableText(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string line;
    line.reserve(text.size());
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte != 0x7F) {
            line += character;
        } else if (character == '\n') {
            line += "\\n";
        } else if (character == '\t') {
            line += "\\t";
        } else if (character == '\r') {
            line += "\\r";
        } else {
            line += "\\x";
            line += digits[byte >> 4];
            line += digits[byte & 0xF];
        }
    }
    return line;
}
