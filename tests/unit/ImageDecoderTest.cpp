// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A texture file goes to the decoder its first bytes call for, whatever its
// name; any other file is named by its format where a signature tells it.
#include "worker/decoders/ImageDecoder.h"
#include "TempDir.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// A small image in the format its extension names, as SFML writes it.
std::vector<unsigned char> encoded(const std::string& extension)
{
    TempDir dir;
    const fs::path file = dir.path() / ("image" + extension);
    sf::Image image;
    image.create(5, 3, sf::Color(200, 100, 50));
    EXPECT_TRUE(image.saveToFile(file.string()));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImageDecoder, ReadsPngAndJpegBySignatureNotByName)
{
    for (const char* extension : {".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        const resource::DecodedImage decoded = resource::decodeImage(encoded(extension));
        EXPECT_EQ(decoded.refusal, "");
        EXPECT_EQ(decoded.width, 5u);
        EXPECT_EQ(decoded.height, 3u);
    }
}

struct Other {
    const char* name;
    std::string bytes;
    std::string format;
};

class OtherFiles : public ::testing::TestWithParam<Other> {};

TEST_P(OtherFiles, AreNamedWithTheFormatsTheGameReads)
{
    const resource::DecodedImage decoded = resource::decodeImage(bytesOf(GetParam().bytes));
    EXPECT_EQ(decoded.refusal, GetParam().format + "; the game reads PNG and JPEG images");
    EXPECT_TRUE(decoded.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OtherFiles,
    ::testing::Values(Other{"gif", "GIF89a\x05\x00\x03\x00", "GIF image"},
                      Other{"bmp", "BM\x36\x00\x00\x00", "BMP image"},
                      Other{"psd", "8BPS\x00\x01", "Photoshop (PSD) image"},
                      Other{"hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 +X 5\n", "Radiance HDR image"},
                      Other{"ppm", "P6\n5 3\n255\n", "PPM image"}, Other{"pgm", "P5\n5 3\n255\n", "PGM image"},
                      Other{"pic", std::string("\x53\x80\xF6\x34", 4) + std::string(84, ' ') + "PICT",
                            "Softimage PIC image"},
                      Other{"webp", std::string("RIFF\x24\x00\x00\x00WEBPVP8 ", 16), "WebP image"},
                      Other{"tiff", std::string("II*\x00\x08\x00\x00\x00", 8), "TIFF image"},
                      Other{"qoi", "qoif\x00\x00\x00\x05", "QOI image"}, Other{"empty", "", "empty file"},
                      Other{"text", "not a picture, just words\n", "unknown format"},
                      // A WAVE file is RIFF too, but no WebP.
                      Other{"wave", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), "unknown format"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
