// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ResourceCheck.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace resource {
namespace {

// Image headers sit in the first few hundred bytes, except JPEG's frame
// header, which may follow large metadata segments.
constexpr std::size_t headerBytes = 64 * 1024;

std::vector<unsigned char> readStart(const fs::path& file, std::size_t count)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::uint32_t bigEndian(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | b[at + i];
    return value;
}

std::uint32_t littleEndian(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | b[at + i];
    return value;
}

bool startsWith(const std::vector<unsigned char>& b, std::size_t at, const char* text)
{
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        if (at + i >= b.size() || b[at + i] != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

std::optional<sf::Vector2u> jpegSize(const std::vector<unsigned char>& b)
{
    std::size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        const unsigned marker = b[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader && at + 9 <= b.size())
            return sf::Vector2u(bigEndian(b, at + 7, 2), bigEndian(b, at + 5, 2));
        if (marker == 0xDA)
            return std::nullopt;
        at += 2 + bigEndian(b, at + 2, 2);
    }
    return std::nullopt;
}

std::uint32_t magnitude(std::uint32_t twosComplement)
{
    const auto value = static_cast<std::int32_t>(twosComplement);
    return value < 0 ? 0u - twosComplement : twosComplement;
}

} // namespace

std::string notRegularFile(const fs::path& file)
{
    std::error_code error;
    if (fs::is_regular_file(file, error))
        return "";
    return error ? error.message() : "not a regular file";
}

std::optional<sf::Vector2u> claimedImageSize(const fs::path& file)
{
    const std::vector<unsigned char> b = readStart(file, headerBytes);
    if (startsWith(b, 0, "\x89PNG\r\n\x1a\n") && b.size() >= 24)
        return sf::Vector2u(bigEndian(b, 16, 4), bigEndian(b, 20, 4));
    if ((startsWith(b, 0, "GIF87a") || startsWith(b, 0, "GIF89a")) && b.size() >= 10)
        return sf::Vector2u(littleEndian(b, 6, 2), littleEndian(b, 8, 2));
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return jpegSize(b);
    if (startsWith(b, 0, "BM") && b.size() >= 26) {
        if (littleEndian(b, 14, 4) == 12)
            return sf::Vector2u(littleEndian(b, 18, 2), littleEndian(b, 20, 2));
        return sf::Vector2u(magnitude(littleEndian(b, 18, 4)), magnitude(littleEndian(b, 22, 4)));
    }
    return std::nullopt;
}

std::string imageTooLarge(const fs::path& file, unsigned maximumSize)
{
    const std::optional<sf::Vector2u> size = claimedImageSize(file);
    if (!size || (size->x <= maximumSize && size->y <= maximumSize))
        return "";
    return "image of " + std::to_string(size->x) + " x " + std::to_string(size->y) +
           " pixels is larger than the largest texture (" + std::to_string(maximumSize) + ")";
}

std::string brokenWave(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<char, 12> riff{};
    if (!in.read(riff.data(), riff.size()) || std::string(riff.data(), 4) != "RIFF" ||
        std::string(riff.data() + 8, 4) != "WAVE")
        return "";

    std::vector<unsigned char> chunk(8);
    while (in.read(reinterpret_cast<char*>(chunk.data()), 8)) {
        const std::uint32_t size = littleEndian(chunk, 4, 4);
        if (startsWith(chunk, 0, "data"))
            return "WAVE data comes before its format";
        if (startsWith(chunk, 0, "fmt ")) {
            std::vector<unsigned char> format(16);
            if (size < 16 || !in.read(reinterpret_cast<char*>(format.data()), 16))
                return "WAVE format chunk is too short";
            if (littleEndian(format, 2, 2) == 0 || littleEndian(format, 4, 4) == 0 || littleEndian(format, 12, 2) == 0)
                return "WAVE format has no channels, rate or block alignment";
            return "";
        }
        // Chunks are padded to an even length.
        in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
    return "WAVE file has no format chunk";
}

} // namespace resource
