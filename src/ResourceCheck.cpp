// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ResourceCheck.h"
#include "ResourceFile.h"
#include "ResourceLimits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <libdeflate.h>
#include <zlib.h>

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

// Where a JPEG's segments start, after its start-of-image marker, or
// nothing for another file. The decoder takes any run of 0xFF bytes as
// fill before a marker, the first one included.
std::optional<std::size_t> jpegSegments(const std::vector<unsigned char>& b)
{
    if (b.empty() || b[0] != 0xFF)
        return std::nullopt;
    std::size_t at = 1;
    while (at < b.size() && b[at] == 0xFF)
        ++at;
    if (at >= b.size() || b[at] != 0xD8)
        return std::nullopt;
    return at + 1;
}

std::optional<sf::Vector2u> jpegSize(const std::vector<unsigned char>& b, std::size_t at)
{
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

std::optional<sf::Vector2u> bmpSize(const std::vector<unsigned char>& b)
{
    if (b.size() < 26)
        return std::nullopt;
    if (littleEndian(b, 14, 4) == 12)
        return sf::Vector2u(littleEndian(b, 18, 2), littleEndian(b, 20, 2));
    return sf::Vector2u(magnitude(littleEndian(b, 18, 4)), magnitude(littleEndian(b, 22, 4)));
}

// PGM and PPM: the width, height and largest value follow the signature as
// decimal numbers between blanks and comments. A number too long for the
// decoder's int is taken as the largest it can be, which no check passes.
std::optional<sf::Vector2u> pnmSize(const std::vector<unsigned char>& b)
{
    std::size_t at = 2;
    auto skipBlanks = [&] {
        while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
            if (b[at] == '#') {
                while (at < b.size() && b[at] != '\n' && b[at] != '\r')
                    ++at;
            } else {
                ++at;
            }
        }
    };
    auto number = [&] {
        std::uint64_t value = 0;
        while (at < b.size() && std::isdigit(b[at])) {
            value = std::min<std::uint64_t>(value * 10 + (b[at] - '0'), UINT32_MAX);
            ++at;
        }
        return static_cast<std::uint32_t>(value);
    };
    skipBlanks();
    const std::uint32_t width = number();
    skipBlanks();
    const std::uint32_t height = number();
    if (at >= b.size())
        return std::nullopt;
    return sf::Vector2u(width, height);
}

// Radiance HDR: text lines up to an empty one, then "-Y <height> +X <width>",
// read with strtol and cut to int as the decoder does; what the decoder
// would refuse for a sign counts as the largest size.
std::optional<sf::Vector2u> hdrSize(const std::vector<unsigned char>& b)
{
    const std::string text(b.begin(), b.end());
    std::size_t at = text.find("\n\n");
    if (at == std::string::npos)
        return std::nullopt;
    at += 2;
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
        return std::nullopt;
    const std::string line = text.substr(at, end - at);
    if (line.compare(0, 3, "-Y ") != 0)
        return std::nullopt;
    char* rest = nullptr;
    const int height = static_cast<int>(std::strtol(line.c_str() + 3, &rest, 10));
    while (*rest == ' ')
        ++rest;
    if (std::strncmp(rest, "+X ", 3) != 0)
        return std::nullopt;
    const int width = static_cast<int>(std::strtol(rest + 3, nullptr, 10));
    auto side = [](int value) { return value < 0 ? UINT32_MAX : static_cast<std::uint32_t>(value); };
    return sf::Vector2u(side(width), side(height));
}

// TGA has no signature; the decoder takes a file for one when these header
// fields hold values it knows, after every other format has declined.
std::optional<sf::Vector2u> tgaSize(const std::vector<unsigned char>& b)
{
    if (b.size() < 17)
        return std::nullopt;
    const unsigned colourMap = b[1];
    const unsigned type = b[2];
    const unsigned bits = b[16];
    const auto oneOf = [](unsigned value, std::initializer_list<unsigned> known) {
        return std::find(known.begin(), known.end(), value) != known.end();
    };
    if (colourMap > 1 || !oneOf(bits, {8, 15, 16, 24, 32}))
        return std::nullopt;
    if (colourMap == 1 && (!oneOf(type, {1, 9}) || !oneOf(b[7], {8, 15, 16, 24, 32}) || !oneOf(bits, {8, 16})))
        return std::nullopt;
    if (colourMap == 0 && !oneOf(type, {2, 3, 10, 11}))
        return std::nullopt;
    const std::uint32_t width = littleEndian(b, 12, 2);
    const std::uint32_t height = littleEndian(b, 14, 2);
    if (width == 0 || height == 0)
        return std::nullopt;
    return sf::Vector2u(width, height);
}

struct ImageClaim {
    sf::Vector2u size;
    // What the decoder holds per pixel at its peak: the image as 8-bit
    // RGBA, plus for HDR the three floats it decodes into first.
    unsigned bytesPerPixel;
};

// Whether a raw deflate stream, after its first skip bytes, ends within
// room bytes of output.
bool inflatesWithin(const std::vector<unsigned char>& data, std::size_t skip, std::uint64_t room)
{
    if (room > std::numeric_limits<std::size_t>::max())
        return false;
    // Left uninitialised: the pages the stream does not reach are never
    // touched.
    const std::unique_ptr<unsigned char[]> output(new (std::nothrow) unsigned char[room]);
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!output || !inflater)
        return false;
    // Asking for both counts lets the stream end before the data and the
    // room do.
    std::size_t read = 0;
    std::size_t written = 0;
    return libdeflate_deflate_decompress_ex(inflater.get(), data.data() + skip, data.size() - skip, output.get(), room,
                                            &read, &written) == LIBDEFLATE_SUCCESS;
}

// The compressed pixels of a PNG must end inside its file. SFML's decoder
// reads zeros past the end of the data, and from a deflate stream that
// does not end there it can make output forever: a PNG of a few KiB,
// damaged in its IDAT data, took minutes and gigabytes before failing.
// The check asks only that the stream be well formed and end; the pixels
// are not kept. It runs before every PNG the game loads, so libdeflate, about
// three times as fast as zlib, tries first, with room for the most that the
// header's size can hold (eight bytes a pixel, and the filter bytes of an
// interlaced image). It says only that a stream failed, not why, and stops
// where the room ends: zlib, streaming, settles every stream it does not
// accept.
std::string pngDataRunsOut(const std::vector<unsigned char>& b, const std::optional<ImageClaim>& claim)
{
    if (!startsWith(b, 0, "\x89PNG\r\n\x1a\n"))
        return "";

    // The decoder gathers every IDAT chunk up to IEND; an Apple "CgBI"
    // chunk means the data has no zlib header.
    std::vector<unsigned char> data;
    bool apple = false;
    std::uint64_t at = 8;
    while (at + 8 <= b.size()) {
        const std::uint32_t length = bigEndian(b, at, 4);
        if (startsWith(b, at + 4, "IEND"))
            break;
        if (startsWith(b, at + 4, "CgBI"))
            apple = true;
        const std::uint64_t body = at + 8;
        if (startsWith(b, at + 4, "IDAT")) {
            // The decoder sets aside what a chunk claims before reading it.
            if (length > b.size() - body)
                return "PNG image data is cut short";
            data.insert(data.end(), b.begin() + body, b.begin() + body + length);
        }
        // The chunk's checksum follows its data.
        at = body + length + 4;
    }
    const std::size_t skip = apple ? 0 : 2;
    if (data.size() <= skip)
        return "";
    if (claim && inflatesWithin(data, skip, 8 * std::uint64_t{claim->size.x} * claim->size.y + 4 * claim->size.y + 16))
        return "";

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return "";
    stream.next_in = data.data() + skip;
    stream.avail_in = static_cast<uInt>(data.size() - skip);
    std::array<unsigned char, 64 * 1024> scratch;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = scratch.data();
        stream.avail_out = scratch.size();
        status = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    if (status == Z_STREAM_END)
        return "";
    // Out of input before the end: zlib says so with Z_BUF_ERROR.
    return status == Z_BUF_ERROR ? "PNG image data is cut short" : "PNG image data is damaged";
}

// SFML's JPEG decoder copies each Huffman table's values into an array of
// 256 without checking how many the table claims: up to 4080 bytes the
// file chooses are written over the decoder's own state. Every table of
// every DHT segment, up to the end of the file, must hold at most 256, and
// a DC table's values must be bit counts the decoder can handle. Nor does
// it check that a scan's tables were ever defined: it decodes with
// whatever its freshly allocated tables hold, and indexes far outside them.
std::string brokenJpeg(const std::vector<unsigned char>& b)
{
    const std::optional<std::size_t> segments = jpegSegments(b);
    if (!segments)
        return "";
    // By class (DC, AC) and number; the decoder refuses numbers past 3.
    std::array<std::array<bool, 4>, 2> defined{};
    std::size_t at = *segments;
    while (at + 2 <= b.size()) {
        // Between segments the decoder passes over stray bytes.
        if (b[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned marker = b[at + 1];
        at += 2;
        if (marker == 0xFF) {
            --at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9)
            return "";
        // Its progressive decoder takes a damaged Huffman code in a DC
        // scan as a bit count of -1 and stops the whole game on an assert
        // (SIGABRT, Debian builds it with assertions on). Nothing checks
        // the codes short of decoding the image, and the game ships no
        // JPEG, so progressive JPEGs are refused as a kind.
        if (marker == 0xC2)
            return "progressive JPEG: SFML's decoder stops the game on a damaged one";
        // Past the end the decoder reads zeros: as a length, as table
        // counts, or as markers it looks for forever.
        if (at + 2 > b.size() || at + bigEndian(b, at, 2) > b.size())
            return "JPEG segment runs past the end of the file";
        const std::size_t length = bigEndian(b, at, 2);
        if (marker == 0xC4) {
            // Read as the decoder reads: table after table while the
            // segment's length lasts, each a class byte, 16 counts, values.
            long left = static_cast<long>(length) - 2;
            std::size_t table = at + 2;
            while (left > 0 && table + 17 <= b.size()) {
                unsigned count = 0;
                for (std::size_t i = 1; i <= 16; ++i)
                    count += b[table + i];
                if (count > 256)
                    return "JPEG Huffman table claims " + std::to_string(count) + " codes (at most 256)";
                // A DC value is the bit count of the next difference; the
                // decoder's masks stop at 15, and it reads past them.
                const unsigned kind = b[table] >> 4;
                const unsigned number = b[table] & 15;
                if (kind <= 1 && number <= 3)
                    defined[kind][number] = true;
                const bool dc = kind == 0;
                for (std::size_t i = table + 17; dc && i < std::min(b.size(), table + 17 + count); ++i) {
                    if (b[i] > 15)
                        return "JPEG Huffman table gives a DC difference of " + std::to_string(b[i]) +
                               " bits (at most 15)";
                }
                left -= 17 + static_cast<long>(count);
                table += 17 + count;
            }
        }
        if (marker == 0xDA && length >= 3) {
            // The component count, then a selector and a table byte each.
            const std::size_t components = std::min<std::size_t>(b[at + 2], (length - 3) / 2);
            for (std::size_t i = 0; i < components; ++i) {
                const unsigned dc = b[at + 4 + 2 * i] >> 4;
                const unsigned ac = b[at + 4 + 2 * i] & 15;
                if (dc <= 3 && ac <= 3 && (!defined[0][dc] || !defined[1][ac]))
                    return "JPEG scan uses Huffman table " + std::to_string(defined[0][dc] ? ac : dc) + " (" +
                           (defined[0][dc] ? "AC" : "DC") + "), which no table before it defines";
            }
        }
        at += length;
        if (marker == 0xDA) {
            // Entropy-coded data up to the next marker that is not a
            // stuffed zero or a restart.
            while (at + 1 < b.size() &&
                   !(b[at] == 0xFF && b[at + 1] != 0 && b[at + 1] != 0xFF && (b[at + 1] < 0xD0 || b[at + 1] > 0xD7)))
                ++at;
        }
    }
    return "";
}

// The formats in the order stb_image, SFML's decoder, tries them; the first
// whose signature matches decides, as it does there.
std::optional<ImageClaim> imageClaim(const std::vector<unsigned char>& b)
{
    const auto plain = [](std::optional<sf::Vector2u> size) -> std::optional<ImageClaim> {
        if (!size)
            return std::nullopt;
        return ImageClaim{*size, 4};
    };
    if (const std::optional<std::size_t> segments = jpegSegments(b))
        return plain(jpegSize(b, *segments));
    if (startsWith(b, 0, "\x89PNG\r\n\x1a\n"))
        return plain(b.size() >= 24 ? std::optional(sf::Vector2u(bigEndian(b, 16, 4), bigEndian(b, 20, 4)))
                                    : std::nullopt);
    if (startsWith(b, 0, "BM"))
        return plain(bmpSize(b));
    if (startsWith(b, 0, "GIF87a") || startsWith(b, 0, "GIF89a"))
        return plain(b.size() >= 10 ? std::optional(sf::Vector2u(littleEndian(b, 6, 2), littleEndian(b, 8, 2)))
                                    : std::nullopt);
    if (startsWith(b, 0, "8BPS"))
        return plain(b.size() >= 22 ? std::optional(sf::Vector2u(bigEndian(b, 18, 4), bigEndian(b, 14, 4)))
                                    : std::nullopt);
    if (startsWith(b, 0, "\x53\x80\xF6\x34") && startsWith(b, 88, "PICT"))
        return plain(b.size() >= 96 ? std::optional(sf::Vector2u(bigEndian(b, 92, 2), bigEndian(b, 94, 2)))
                                    : std::nullopt);
    if (startsWith(b, 0, "P5") || startsWith(b, 0, "P6"))
        return plain(pnmSize(b));
    if (startsWith(b, 0, "#?RADIANCE\n") || startsWith(b, 0, "#?RGBE\n")) {
        const std::optional<sf::Vector2u> size = hdrSize(b);
        if (!size)
            return std::nullopt;
        return ImageClaim{*size, 4 + 3 * sizeof(float)};
    }
    return plain(tgaSize(b));
}

std::string tooLarge(const std::optional<ImageClaim>& claim, unsigned maximumSize)
{
    if (!claim || (claim->size.x <= maximumSize && claim->size.y <= maximumSize))
        return "";
    return "image of " + std::to_string(claim->size.x) + " x " + std::to_string(claim->size.y) +
           " pixels is larger than the largest texture (" + std::to_string(maximumSize) + ")";
}

std::string tooDense(const std::optional<ImageClaim>& claim, std::uintmax_t fileSize)
{
    if (!claim)
        return "";
    const std::uint64_t decoded = std::uint64_t{claim->size.x} * claim->size.y * claim->bytesPerPixel;
    if (!decodesBeyondFile(decoded, fileSize))
        return "";
    return "image of " + std::to_string(claim->size.x) + " x " + std::to_string(claim->size.y) +
           " pixels cannot be held in a file of " + std::to_string(fileSize) + " bytes";
}

} // namespace

std::optional<sf::Vector2u> claimedImageSize(const fs::path& file)
{
    const std::optional<ImageClaim> claim = imageClaim(readStart(file, headerBytes));
    if (!claim)
        return std::nullopt;
    return claim->size;
}

std::string imageTooLarge(const fs::path& file, unsigned maximumSize)
{
    return tooLarge(imageClaim(readStart(file, headerBytes)), maximumSize);
}

std::string imageTooDense(const fs::path& file)
{
    return tooDense(imageClaim(readStart(file, headerBytes)), fileSize(file));
}

std::string textureRefusal(const fs::path& file, unsigned maximumSize)
{
    const std::optional<ImageClaim> claim = imageClaim(readStart(file, headerBytes));
    if (std::string reason = tooLarge(claim, maximumSize); !reason.empty())
        return reason;
    const std::uintmax_t size = fileSize(file);
    if (std::string reason = tooDense(claim, size); !reason.empty())
        return reason;
    // Both walk the whole file, so it is read once for them.
    const std::vector<unsigned char> whole = readStart(file, static_cast<std::size_t>(size));
    if (std::string reason = brokenJpeg(whole); !reason.empty())
        return reason;
    return pngDataRunsOut(whole, claim);
}

std::string glyphTooLarge(const fs::path& file)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return "";
    const std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> libraryGuard(library, FT_Done_FreeType);
    FT_Face face = nullptr;
    // Where SFML cannot open the font, give it a Unicode map or set its
    // size, it says so itself and draws nothing; a font of bitmaps holds
    // its glyphs' pixels in the file.
    if (FT_New_Face(library, file.string().c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face) ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || FT_Set_Pixel_Sizes(face, 0, glyphCheckSize) != 0)
        return "";
    const long largest = static_cast<long>(8 * glyphCheckSize);
    for (FT_ULong character = ' '; character <= '~'; ++character) {
        // Unhinted, which is cheaper: SFML's autohinter only fits the
        // same scaled outline to the pixel grid.
        if (FT_Load_Char(face, character, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        const long width = (box.xMax - box.xMin) / 64;
        const long height = (box.yMax - box.yMin) / 64;
        if (width > largest || height > largest)
            return "glyph of '" + std::string(1, static_cast<char>(character)) + "' is " + std::to_string(width) +
                   " x " + std::to_string(height) + " pixels at " + std::to_string(glyphCheckSize) + " px (at most " +
                   std::to_string(largest) + ")";
    }
    return "";
}

std::string fontRefusal(const fs::path& file)
{
    return glyphTooLarge(file);
}

} // namespace resource
