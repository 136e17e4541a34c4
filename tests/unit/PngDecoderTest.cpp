// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// PNGs of every kind, written here with libpng, decode to the bytes SFML's
// own decoder gives for the same file; damaged and oversized ones give
// their reasons.
#include "worker/decoders/PngDecoder.h"
#include "TempDir.h"
#include "TestFiles.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <png.h>

namespace fs = std::filesystem;

namespace {

// Key makes one colour of the image transparent, Palette gives alpha values to palette entries;
// both are written as a tRNS chunk.
enum class Transparency { None, Key, Palette };

// One way of writing a PNG; the colour type and depth must be a pair that the format allows.
struct PngKind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced = false;
    Transparency transparency = Transparency::None;
    // A gamma the file declares, which SFML's decoder never applied.
    double gamma = 0;
};

int channelsOf(int colourType)
{
    // A palette image stores one index per pixel, whatever the colours behind it. The default
    // stands for RGB with alpha.
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// A sample of every value the depth holds somewhere in the image, the low
// byte of 16-bit samples unlike the high one.
unsigned sampleAt(unsigned x, unsigned y, int channel, int depth)
{
    // At (1, 1), channel 0, the value is 37 + 101 + 0 + 1 = 139. Depth 8 keeps 139, depth 2 gives
    // 139 % 4 = 3, and depth 16 gives 139 * 257 + 91 = 0x8BE6.
    const unsigned value = x * 37 + y * 101 + static_cast<unsigned>(channel) * 59 + x * y;
    return depth == 16 ? (value * 257 + 91) & 0xFFFF : value % (1u << depth);
}

// libpng calls this for each piece of the file it puts out, so the pieces are appended; the io
// pointer is the vector that encodePng hands to png_set_write_fn.
void appendTo(png_structp png, png_bytep data, std::size_t length)
{
    auto& out = *static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

// With a null in its place libpng would use its own flush, which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// Only the first `written` rows where fewer than the height: a file that
// claims the size and holds much less.
std::vector<unsigned char> encodePng(const PngKind& kind, unsigned width, unsigned height,
                                     unsigned written = UINT32_MAX)
{
    std::vector<unsigned char> out;
    // With no error handler and no setjmp, an error inside libpng ends the whole test program, so
    // the kinds have to be valid ones.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendTo, flushNothing);
    png_set_IHDR(png, info, width, height, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        // As many entries as the depth has values, so every index from sampleAt has a colour. The
        // casts wrap at 256 to spread the colours.
        for (unsigned i = 0; i < (1u << kind.depth); ++i)
            palette.push_back(
                {static_cast<png_byte>(i * 47), static_cast<png_byte>(255 - i * 13), static_cast<png_byte>(i * 91)});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (kind.transparency == Transparency::Palette) {
        // Shorter than the palette: the entries past it stay opaque.
        alphas = {0, 128, 255, 7};
        // At least one entry stays without an alpha: of 2 entries one gets a value, of 4 three,
        // and of 256 four.
        alphas.resize(std::min<std::size_t>(alphas.size(), palette.size() - 1));
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    if (kind.transparency == Transparency::Key) {
        // The colour of the pixel at (1, 1), so that some pixels match it.
        png_color_16 key{};
        // libpng reads gray for grey images and the other three for colour ones, so filling all of
        // them serves both. For an 8-bit grey image the key is 139.
        key.gray = static_cast<png_uint_16>(sampleAt(1, 1, 0, kind.depth));
        key.red = key.gray;
        key.green = static_cast<png_uint_16>(sampleAt(1, 1, 1, kind.depth));
        key.blue = static_cast<png_uint_16>(sampleAt(1, 1, 2, kind.depth));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (kind.gamma != 0)
        png_set_gAMA(png, info, kind.gamma);
    // Writes the chunks that come before the pixels, so the palette, transparency and gamma have
    // to be set by now.
    png_write_info(png, info);
    const bool whole = written >= height;
    // For an interlaced image this gives 7 passes, otherwise 1. Every pass is handed all the full
    // rows, and libpng picks out the pixels that belong to it.
    const int passes = whole ? png_set_interlace_handling(png) : 1;
    const int channels = channelsOf(kind.colourType);
    // Rounded up to whole bytes: 13 pixels of 1 bit take 2 bytes, 13 of 16-bit RGB take 78.
    std::vector<png_byte> row((std::size_t{width} * channels * kind.depth + 7) / 8);
    for (int pass = 0; pass < passes; ++pass) {
        for (unsigned y = 0; y < std::min(written, height); ++y) {
            // Samples under 16 bits are ORed in, so bits left from the previous row would show
            // through.
            std::fill(row.begin(), row.end(), 0);
            for (unsigned x = 0; x < width; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const unsigned value = sampleAt(x, y, c, kind.depth);
                    // The sample's offset in bits from the start of the row.
                    const std::size_t bit = (std::size_t{x} * channels + c) * kind.depth;
                    if (kind.depth == 16) {
                        // PNG stores 16-bit samples high byte first.
                        row[bit / 8] = static_cast<png_byte>(value >> 8);
                        row[bit / 8 + 1] = static_cast<png_byte>(value);
                    } else {
                        // The leftmost pixel takes the highest bits. At depth 2 the pixel at x = 1
                        // starts at bit 2 and is shifted by 8 - 2 - 2 = 4; at depth 8 the shift is
                        // 0.
                        row[bit / 8] |= static_cast<png_byte>(value << (8 - kind.depth - bit % 8));
                    }
                }
            }
            png_write_row(png, row.data());
        }
    }
    // A file with rows left out gets no closing IEND chunk.
    if (whole)
        png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class EveryPngKind : public ::testing::TestWithParam<PngKind> {};

TEST_P(EveryPngKind, DecodesToSfmlsPixels)
{
    TempDir dir;
    const fs::path file = dir.path() / "kind.png";
    // At 13 pixels wide, rows of 1, 2 and 4 bits a sample end inside a byte, and neither side is a
    // multiple of the 8 x 8 interlace pattern.
    const std::vector<unsigned char> bytes = encodePng(GetParam(), 13, 11);
    writeBytes(file, bytes);
    sf::Image direct;
    ASSERT_TRUE(direct.loadFromFile(file.string()));

    const resource::DecodedImage decoded = resource::decodePng(bytes);

    ASSERT_EQ(decoded.refusal, "");
    // Checked before the pixels, since equal sizes are what make the two buffers comparable byte
    // by byte.
    ASSERT_EQ(sf::Vector2u(decoded.width, decoded.height), direct.getSize());
    // PNG is lossless, so no rounding margin is allowed as it is for JPEG. 16-bit samples have to
    // come down to 8 bits just as SFML brings them down.
    EXPECT_TRUE(std::equal(decoded.pixels.begin(), decoded.pixels.end(), direct.getPixelsPtr()));
}

// Every depth the format allows for each colour type comes first, then transparency, interlacing
// and a declared gamma. With the gamma the pixels still have to equal SFML's, so the decoder must
// leave it unapplied.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryPngKind,
    ::testing::Values(PngKind{"grey1", PNG_COLOR_TYPE_GRAY, 1}, PngKind{"grey2", PNG_COLOR_TYPE_GRAY, 2},
                      PngKind{"grey4", PNG_COLOR_TYPE_GRAY, 4}, PngKind{"grey8", PNG_COLOR_TYPE_GRAY, 8},
                      PngKind{"grey16", PNG_COLOR_TYPE_GRAY, 16}, PngKind{"rgb8", PNG_COLOR_TYPE_RGB, 8},
                      PngKind{"rgb16", PNG_COLOR_TYPE_RGB, 16}, PngKind{"palette1", PNG_COLOR_TYPE_PALETTE, 1},
                      PngKind{"palette2", PNG_COLOR_TYPE_PALETTE, 2}, PngKind{"palette4", PNG_COLOR_TYPE_PALETTE, 4},
                      PngKind{"palette8", PNG_COLOR_TYPE_PALETTE, 8},
                      PngKind{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                      PngKind{"greyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
                      PngKind{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8}, PngKind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                      PngKind{"palette2Transparent", PNG_COLOR_TYPE_PALETTE, 2, false, Transparency::Palette},
                      PngKind{"palette8Transparent", PNG_COLOR_TYPE_PALETTE, 8, false, Transparency::Palette},
                      PngKind{"grey2Key", PNG_COLOR_TYPE_GRAY, 2, false, Transparency::Key},
                      PngKind{"grey8Key", PNG_COLOR_TYPE_GRAY, 8, false, Transparency::Key},
                      PngKind{"grey16Key", PNG_COLOR_TYPE_GRAY, 16, false, Transparency::Key},
                      PngKind{"rgb8Key", PNG_COLOR_TYPE_RGB, 8, false, Transparency::Key},
                      PngKind{"rgb16Key", PNG_COLOR_TYPE_RGB, 16, false, Transparency::Key},
                      PngKind{"grey1Interlaced", PNG_COLOR_TYPE_GRAY, 1, true},
                      PngKind{"palette4Interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, Transparency::Palette},
                      PngKind{"rgb16Interlaced", PNG_COLOR_TYPE_RGB, 16, true, Transparency::Key},
                      PngKind{"rgba8Interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
                      PngKind{"rgb8WithGamma", PNG_COLOR_TYPE_RGB, 8, false, Transparency::None, 0.8}),
    [](const auto& info) { return std::string(info.param.name); });

const PngKind rgba{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8};

// Holds finished bytes, so every fixture is encoded while the tests are registered, even if only
// others are run.
struct Refusal {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string reason;
};

std::vector<unsigned char> cutInHalf(std::vector<unsigned char> bytes)
{
    // The header at the front survives, so the size is still known and it is the pixel data that
    // runs out.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

class RefusedPng : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedPng, WithItsReasonAndNoPixels)
{
    const resource::DecodedImage decoded = resource::decodePng(GetParam().bytes);
    EXPECT_EQ(decoded.refusal, GetParam().reason);
    // A refused file must not hand over the rows that were decoded before the damage.
    EXPECT_TRUE(decoded.pixels.empty());
}

// The refusal names the file's size, so the same image is encoded a second time to learn it; the
// same input gives the same number of bytes. The fifty rows are 50 x 16,384 = 819,200 bytes before
// compression.
INSTANTIATE_TEST_SUITE_P(Files, RefusedPng,
                         ::testing::Values( // 64 MiB of pixels claimed, fifty rows held.
                             Refusal{"TooDenseForItsFile", encodePng(rgba, 4096, 4096, 50),
                                     "image of 4096 x 4096 pixels cannot be held in a file of " +
                                         std::to_string(encodePng(rgba, 4096, 4096, 50).size()) + " bytes"},
                             Refusal{"CutShort", cutInHalf(encodePng(rgba, 40, 40)), "PNG image: data is cut short"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
