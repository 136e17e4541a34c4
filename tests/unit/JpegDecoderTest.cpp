// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// JPEGs of every common kind, written here with libjpeg, decode to what
// SFML's own decoder gives for the same file within what two correct
// decoders differ by; damaged, oversized and many-scan ones give their
// reasons.
#include "JpegDecoder.h"
#include "PixelDifference.h"
#include "TempDir.h"
#include "TestFiles.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

enum class Colour { Grey, YCbCr, Cmyk, Ycck };

struct JpegKind {
    const char* name;
    Colour colour = Colour::YCbCr;
    // The brightness's sampling against the colour's, 2 x 2 for 4:2:0.
    int horizontal = 1;
    int vertical = 1;
    bool progressive = false;
    int restartRows = 0;
    // A progressive scan script of this many scans where non-zero.
    int scans = 0;
};

// A gradient with sharp-edged squares across it: smooth areas and edges.
unsigned char sampleAt(unsigned x, unsigned y, int channel)
{
    const bool square = (x / 8 + y / 8) % 2 == 0;
    switch (channel) {
    case 0:
        return static_cast<unsigned char>(x * 4);
    case 1:
        return static_cast<unsigned char>(y * 5);
    case 2:
        return square ? 220 : 30;
    default:
        return static_cast<unsigned char>(128 + x - y);
    }
}

// One DC scan, then the AC coefficients of each of three components in
// bands, single coefficients first, so that the scans add up to count
// (from 4 to 190).
std::vector<jpeg_scan_info> scanScript(int count)
{
    std::vector<jpeg_scan_info> script;
    jpeg_scan_info dc{};
    dc.comps_in_scan = 3;
    dc.component_index[0] = 0;
    dc.component_index[1] = 1;
    dc.component_index[2] = 2;
    script.push_back(dc);
    int left = count - 1;
    for (int component = 0; component < 3; ++component) {
        const int bands = std::min(63, left - (2 - component));
        left -= bands;
        for (int band = 0; band < bands; ++band) {
            jpeg_scan_info ac{};
            ac.comps_in_scan = 1;
            ac.component_index[0] = component;
            ac.Ss = band + 1;
            ac.Se = band + 1 == bands ? 63 : band + 1;
            script.push_back(ac);
        }
    }
    return script;
}

std::vector<unsigned char> encodeJpeg(const JpegKind& kind, unsigned width, unsigned height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    const bool cmyk = kind.colour == Colour::Cmyk || kind.colour == Colour::Ycck;
    info.input_components = kind.colour == Colour::Grey ? 1 : cmyk ? 4 : 3;
    info.in_color_space = kind.colour == Colour::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (kind.colour == Colour::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = kind.horizontal;
    info.comp_info[0].v_samp_factor = kind.vertical;
    info.restart_in_rows = kind.restartRows;
    if (kind.progressive)
        jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> script;
    if (kind.scans != 0) {
        script = scanScript(kind.scans);
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t{width} * info.input_components);
    while (info.next_scanline < height) {
        for (unsigned x = 0; x < width; ++x) {
            for (int c = 0; c < info.input_components; ++c)
                row[x * info.input_components + c] = sampleAt(x, info.next_scanline, c);
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

class EveryJpegKind : public ::testing::TestWithParam<JpegKind> {};

// libjpeg-turbo and stb_image share the standard's arithmetic but not its
// rounding: their inverse transforms, upsampling and colour conversion
// each round in their own way, which moves a sample by a few steps.
TEST_P(EveryJpegKind, DecodesAsSfmlsDecoderDoesWithinRounding)
{
    TempDir dir;
    const fs::path file = dir.path() / "kind.jpg";
    const std::vector<unsigned char> bytes = encodeJpeg(GetParam(), 61, 45);
    writeBytes(file, bytes);
    sf::Image direct;
    ASSERT_TRUE(direct.loadFromFile(file.string()));

    const resource::DecodedImage decoded = resource::decodeJpeg(bytes, 4096);

    ASSERT_EQ(decoded.refusal, "");
    ASSERT_EQ(sf::Vector2u(decoded.width, decoded.height), direct.getSize());
    const PixelDifference difference =
        rgbaDifference(decoded.pixels.data(), direct.getPixelsPtr(), decoded.pixels.size());
    std::cout << GetParam().name << " against stb_image: " << difference << std::endl;
    EXPECT_TRUE(difference.alphaEqual);
    EXPECT_LE(difference.largest, 8u);
    EXPECT_LE(difference.mean, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryJpegKind,
                         ::testing::Values(JpegKind{"baseline444"}, JpegKind{"baseline422", Colour::YCbCr, 2, 1},
                                           JpegKind{"baseline420", Colour::YCbCr, 2, 2}, JpegKind{"grey", Colour::Grey},
                                           JpegKind{"progressive420", Colour::YCbCr, 2, 2, true},
                                           JpegKind{"progressiveGrey", Colour::Grey, 1, 1, true},
                                           JpegKind{"restartEveryRow420", Colour::YCbCr, 2, 2, false, 1},
                                           JpegKind{"cmyk", Colour::Cmyk}, JpegKind{"ycck", Colour::Ycck}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    std::vector<unsigned char> bytes;
    unsigned largestTexture;
    std::string reason;
};

std::vector<unsigned char> cutInHalf(std::vector<unsigned char> bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// A small JPEG whose frame header claims 4096 x 4096.
std::vector<unsigned char> claimingFourKSquared()
{
    std::vector<unsigned char> bytes = encodeJpeg({"plain"}, 8, 8);
    for (std::size_t at = 0; at + 9 < bytes.size(); ++at) {
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
            for (std::size_t side : {at + 5, at + 7}) {
                bytes[side] = 0x10;
                bytes[side + 1] = 0x00;
            }
            break;
        }
    }
    return bytes;
}

class RefusedJpeg : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedJpeg, WithItsReasonAndNoPixels)
{
    const resource::DecodedImage decoded = resource::decodeJpeg(GetParam().bytes, GetParam().largestTexture);
    EXPECT_EQ(decoded.refusal, GetParam().reason);
    EXPECT_TRUE(decoded.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedJpeg,
    ::testing::Values(Refusal{"WiderThanTheLargestTexture", encodeJpeg({"plain"}, 65, 1), 64,
                              "image of 65 x 1 pixels is larger than the largest texture (64)"},
                      Refusal{"TooDenseForItsFile", claimingFourKSquared(), 16384,
                              "image of 4096 x 4096 pixels cannot be held in a file of " +
                                  std::to_string(claimingFourKSquared().size()) + " bytes"},
                      Refusal{"CutShort", cutInHalf(encodeJpeg({"plain"}, 64, 64)), 4096,
                              "JPEG image: Premature end of JPEG file"},
                      Refusal{"ProgressiveCutShort", cutInHalf(encodeJpeg({"p", Colour::YCbCr, 2, 2, true}, 64, 64)),
                              4096, "JPEG image: Premature end of JPEG file"},
                      Refusal{"MoreScansThanTheLimit", encodeJpeg({"many", Colour::YCbCr, 1, 1, true, 0, 101}, 16, 16),
                              4096, "JPEG image: more than 100 scans"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegDecoder, TakesAsManyScansAsTheLimit)
{
    const resource::DecodedImage decoded =
        resource::decodeJpeg(encodeJpeg({"many", Colour::YCbCr, 1, 1, true, 0, 100}, 16, 16), 4096);
    EXPECT_EQ(decoded.refusal, "");
    EXPECT_EQ(decoded.pixels.size(), 16u * 16 * 4);
}

// Stray bytes between segments: the library would skip them with a
// warning, and the store takes every warning as damage.
TEST(JpegDecoder, RefusesStrayBytesBeforeAMarker)
{
    std::vector<unsigned char> bytes = encodeJpeg({"plain"}, 8, 8);
    bytes.insert(bytes.begin() + 2, {0x00, 0x01, 0x02});
    EXPECT_EQ(resource::decodeJpeg(bytes, 4096).refusal,
              "JPEG image: Corrupt JPEG data: 3 extraneous bytes before marker 0xe0");
}

} // namespace
