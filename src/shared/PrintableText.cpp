// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/PrintableText.h"

namespace {

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or
// 0: no overlong form, no surrogate, nothing past U+10FFFF, nothing cut
// short (RFC 3629's table of second bytes).
std::size_t sequenceLength(std::string_view text)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char lowest = 0x80, highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = lead == 0xE0 ? 0xA0 : 0x80;
        highest = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = lead == 0xF0 ? 0x90 : 0x80;
        highest = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || text.size() < length || at(1) < lowest || at(1) > highest)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(at(i)))
            return 0;
    return length;
}

// U+0080 to U+009F: terminals take CSI (U+009B) and its kin as the escape
// sequences' introducers.
bool c1Control(std::string_view sequence)
{
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

void escape(std::string& line, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    line += "\\x";
    line += digits[byte >> 4];
    line += digits[byte & 0xF];
}

} // namespace

std::string printableText(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char character = text[i];
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x80) {
            const std::size_t length = sequenceLength(text.substr(i));
            const std::string_view sequence = text.substr(i, length);
            if (length == 0 || c1Control(sequence)) {
                // Byte by byte: what follows a stray byte may be whole.
                escape(line, byte);
                ++i;
            } else {
                line += sequence;
                i += length;
            }
            continue;
        }
        if (byte >= 0x20 && byte != 0x7F)
            line += character;
        else if (character == '\n')
            line += "\\n";
        else if (character == '\t')
            line += "\\t";
        else if (character == '\r')
            line += "\\r";
        else
            escape(line, byte);
        ++i;
    }
    return line;
}
