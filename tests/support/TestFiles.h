// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Bytes a test made, written to a file as they are.
void writeBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);
// The same for bytes in a string; makes the file's folders first, and throws
// when the file cannot be written.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// Every byte of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// Appends the low `bytes` bytes of `value`, least significant first, as
// RIFF and GIF headers store their numbers: to a string or a byte vector.
template <typename Bytes>
void putLittleEndian(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<typename Bytes::value_type>((value >> (8 * i)) & 0xff));
}

// The Quicksand font that Debian's fonts-quicksand installs.
std::filesystem::path quicksandFont();

// What a program wrote, a line an element, without the line ends.
std::vector<std::string> linesOf(const std::string& text);

// A font tests/support/make-test-fonts.py drew for the tests, by its file
// name (zigzag.ttf, ...), in the build folder.
std::filesystem::path testFont(const std::string& name);
