// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PrintablePath.h"

namespace {

// Turns a path into one printable line, byte by byte: control bytes and backslashes go through
// escape, the others are copied. Escape leaves no byte plain, so its caller must choose: an "a"
// would come out as \x61.
void escape(unsigned char byte, std::string& out)
{
    static const char hex[] = "0123456789abcdef";
    switch (byte) {
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\\':
        out += "\\\\";
        return;
    default:
        // High half first, always two digits: byte 0x1B becomes \x1b.
        out += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
    }
}

bool isControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string printablePath(const std::filesystem::path& path)
{
    std::string out;
    for (const char c : path.generic_string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControl(byte) || byte == '\\')
            escape(byte, out);
        else
            out += c;
    }
    return out;
}
