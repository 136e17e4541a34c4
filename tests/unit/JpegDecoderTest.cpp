// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// JPEGs of every common kind, written here with libjpeg, decode to what
// SFML's own decoder gives for the same file within what two correct
// decoders differ by; damaged, oversized and many-scan ones give their
// reasons.
#include "worker/decoders/JpegDecoder.h"
#include "JpegFiles.h"
#include "PixelDifference.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "shared/ResourceLimits.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace fs = std::filesystem;

namespace {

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

    const resource::DecodedImage decoded = resource::decodeJpeg(bytes);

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

// Fixtures are made when their test runs: the large ones take a second.
using Fixture = std::function<std::vector<unsigned char>()>;

struct Refusal {
    const char* name;
    Fixture bytes;
    std::string reason;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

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

// 2048 x 2048 has 65,536 blocks a component: the DC scan walks three times
// as many, each of the others as many.
constexpr unsigned workEdgeSide = 2048;
constexpr int scansAtTheWorkEdge = static_cast<int>(resource::mostJpegScanBlocks / 65536) - 2;
static_assert(resource::mostJpegScanBlocks % 65536 == 0, "the edge falls between two scans");

class RefusedJpeg : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedJpeg, WithItsReasonAndNoPixels)
{
    const resource::DecodedImage decoded = resource::decodeJpeg(GetParam().bytes());
    EXPECT_EQ(decoded.refusal, GetParam().reason);
    EXPECT_TRUE(decoded.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedJpeg,
    ::testing::Values(
        Refusal{"TooDenseForItsFile", claimingFourKSquared,
                "image of 4096 x 4096 pixels cannot be held in a file of " +
                    std::to_string(claimingFourKSquared().size()) + " bytes"},
        Refusal{"CutShort", [] { return cutInHalf(encodeJpeg({"plain"}, 64, 64)); },
                "JPEG image: Premature end of JPEG file"},
        Refusal{"ProgressiveCutShort",
                [] {
                    return cutInHalf(encodeJpeg({"p", Colour::YCbCr, 2, 2, true}, 64, 64));
                },
                "JPEG image: Premature end of JPEG file"},
        Refusal{"MoreScansThanTheLimit",
                [] {
                    return encodeJpeg({"many", Colour::YCbCr, 1, 1, true, 0, 101}, 16, 16);
                },
                "JPEG image: more than 100 scans"},
        // The memory: CMYK of 3840 x 3840 needs 112.5 MiB of coefficients,
        // a block's row and column more than 3824 x 3824 below.
        Refusal{"CmykBeyondTheMemory",
                [] {
                    return encodeJpeg({"cmyk", Colour::Cmyk, 1, 1, true, 0, 0, true}, 3840, 3840);
                },
                "JPEG image: decoding it takes more than 111 MiB of working memory"},
        // The file's bytes, held while the scans are read, count when they
        // are more than the pixels.
        Refusal{"CmykUpToTheMemoryInALargerFile",
                [] {
                    return paddedTo(encodeJpeg({"cmyk", Colour::Cmyk, 1, 1, true, 0, 0, true}, 3824, 3824),
                                    resource::mostImageBytes);
                },
                "JPEG image: decoding it takes more than 104 MiB of working memory"},
        Refusal{"OneDcScanOf4096SquaredCmyk", [] { return paddedTo(oneDcScanCmyk(4096), jpegBytesFor4096Squared); },
                "JPEG image: decoding it takes more than 104 MiB of working memory"},
        // The work.
        Refusal{"AScanBeyondTheWork", [] { return nearlyEmptyScans(workEdgeSide, scansAtTheWorkEdge + 1); },
                "JPEG image: its scans walk more than " + std::to_string(resource::mostJpegScanBlocks) + " blocks"},
        // Arithmetic coding: a grey 4096 x 4096 file whose AC band is
        // refined twice walks 190 x 256 Ki positions, which a file of
        // 64 KiB and 15,872 bytes holds, at 1024 a byte beyond 64 KiB.
        Refusal{"ArithmeticRefinementsInAFileAByteShort",
                [] { return paddedTo(arithmeticRefinements(Colour::Grey, 4096, 2), 81407); },
                "JPEG image: its arithmetic-coded scans walk more than 49806336 coefficient positions, for a file of "
                "81407 bytes"},
        // 19 scans of 4096 x 4096 colour within 64 KiB, each AC band
        // refined 5 times, which stay within the blocks.
        Refusal{"NineteenArithmeticScansIn64KiB",
                [] { return paddedTo(arithmeticRefinements(Colour::YCbCr, 4096, 5), jpegBytesFor4096Squared); },
                "JPEG image: its arithmetic-coded scans walk more than 33554432 coefficient positions, for a file of "
                "65536 bytes"},
        Refusal{"HundredNearlyEmptyScansIn64KiB",
                [] { return paddedTo(nearlyEmptyScans(4096, 100), jpegBytesFor4096Squared); },
                "JPEG image: its scans walk more than " + std::to_string(resource::mostJpegScanBlocks) + " blocks"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Admitted {
    const char* name;
    Fixture bytes;
    unsigned side;
};

void PrintTo(const Admitted& admitted, std::ostream* out)
{
    *out << admitted.name;
}

class AdmittedJpeg : public ::testing::TestWithParam<Admitted> {};

TEST_P(AdmittedJpeg, Decodes)
{
    const resource::DecodedImage decoded = resource::decodeJpeg(GetParam().bytes());
    EXPECT_EQ(decoded.refusal, "");
    EXPECT_EQ(decoded.pixels.size(), std::size_t{GetParam().side} * GetParam().side * 4);
}

// Each at its edge, and the largest of the ordinary progressive files.
INSTANTIATE_TEST_SUITE_P(
    Files, AdmittedJpeg,
    ::testing::Values(
        Admitted{"AsManyScansAsTheLimit",
                 [] {
                     return encodeJpeg({"many", Colour::YCbCr, 1, 1, true, 0, 100}, 16, 16);
                 },
                 16},
        Admitted{"ScansUpToTheWork", [] { return nearlyEmptyScans(workEdgeSide, scansAtTheWorkEdge); }, workEdgeSide},
        Admitted{"ArithmeticRefinementsInAFileThatHoldsThem",
                 [] { return paddedTo(arithmeticRefinements(Colour::Grey, 4096, 2), 81408); }, 4096},
        Admitted{"ArithmeticRefinementUpToTheFreePositions",
                 [] { return paddedTo(arithmeticRefinements(Colour::Grey, 4096, 1), jpegBytesFor4096Squared); }, 4096},
        Admitted{"CmykUpToTheMemory",
                 [] {
                     return encodeJpeg({"cmyk", Colour::Cmyk, 1, 1, true, 0, 0, true}, 3824, 3824);
                 },
                 3824},
        Admitted{"Progressive4096SquaredColourWithoutSubsampling",
                 [] {
                     return encodeJpeg({"colour", Colour::YCbCr, 1, 1, true}, 4096, 4096);
                 },
                 4096},
        Admitted{"ArithmeticProgressive4096SquaredColourWithoutSubsampling",
                 [] {
                     return encodeJpeg({"colour", Colour::YCbCr, 1, 1, true, 0, 0, false, true}, 4096, 4096);
                 },
                 4096},
        Admitted{"Progressive4096SquaredGrey",
                 [] {
                     return encodeJpeg({"grey", Colour::Grey, 1, 1, true}, 4096, 4096);
                 },
                 4096}),
    [](const auto& info) { return std::string(info.param.name); });

// Stray bytes between segments: the library would skip them with a
// warning, and the store takes every warning as damage.
TEST(JpegDecoder, RefusesStrayBytesBeforeAMarker)
{
    std::vector<unsigned char> bytes = encodeJpeg({"plain"}, 8, 8);
    bytes.insert(bytes.begin() + 2, {0x00, 0x01, 0x02});
    EXPECT_EQ(resource::decodeJpeg(bytes).refusal,
              "JPEG image: Corrupt JPEG data: 3 extraneous bytes before marker 0xe0");
}

} // namespace
