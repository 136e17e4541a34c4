// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every limit at its edge: the last value that passes and the first that
// does not.
#include "shared/ResourceLimits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace resource;

// Runs a table of calls to the limit functions, each row pairing a call with the text it must
// give. One parameterised test makes the call and compares the strings, so an accepted value is a
// row whose reason is empty. Rows build their arguments from the limits' own constants while the
// refusal texts spell the numbers out, so changing a constant breaks the rows that quote it. The
// rows share no state and can run in any order.
struct Edge {
    // Becomes part of the test's name through the generator that closes the table, so it must be
    // unique there and use only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Run inside the test body, not while the table is built. The decoded-size rows turn a bool
    // into a string and the JPEG memory rows a byte count into whole MiB, so that one comparison
    // serves them all.
    std::function<std::string()> check;
    // The reason, or empty where the case is at the edge's good side.
    std::string reason;
};

class AtItsEdge : public ::testing::TestWithParam<Edge> {};

TEST_P(AtItsEdge, PassesOrGivesItsReason)
{
    // Compares the whole text, so the wording and the numbers quoted are fixed along with the
    // limit itself.
    EXPECT_EQ(GetParam().check(), GetParam().reason);
}

// The amount that needs no support from the file's size: a file of 0 bytes may decode to this
// much, and to not one byte more.
constexpr std::uint64_t freeBytes = freeDecodeBytes;
// 4096 x 2048 RGBA is exactly the free 32 MiB.
constexpr unsigned freeWidth = 4096;
// The image rows step by height: one more row of 4096 pixels adds 4096 * 4 = 16384 bytes.
constexpr unsigned freeHeight = 2048;

// Beyond the free amount a file must account for what it decodes to, at maximumCompression bytes
// for each of its own. The image rows show the ratio: 4096 x 4096 x 4 is 67108864 bytes, which
// 65536 file bytes hold and 65535 do not, so it is 1024. For sound, 8388609 stereo frames take
// 33554436 bytes; 32769 file bytes cover 33555456, where 32768 would cover only 33554432.
// UINT64_MAX frames of 8 channels must stop at the largest 64-bit count, not wrap to a smaller
// one.
INSTANTIATE_TEST_SUITE_P(
    Limits, AtItsEdge,
    ::testing::Values(
        // The decoded-size rule.
        Edge{"FreeBytesFromAnEmptyFile", [] { return decodesBeyondFile(freeBytes, 0) ? "beyond" : ""; }, ""},
        Edge{"OneByteMoreFromAnEmptyFile", [] { return decodesBeyondFile(freeBytes + 1, 0) ? "beyond" : ""; },
             "beyond"},
        Edge{"AtMostCompression",
             [] { return decodesBeyondFile(freeBytes * 4, freeBytes * 4 / maximumCompression) ? "beyond" : ""; }, ""},
        Edge{"BeyondMostCompression",
             [] { return decodesBeyondFile(freeBytes * 4, freeBytes * 4 / maximumCompression - 1) ? "beyond" : ""; },
             "beyond"},
        // Images.
        Edge{"ImageOfTheFreeSizeInATinyFile", [] { return imageRefusal(freeWidth, freeHeight, 1); }, ""},
        Edge{"ImageARowBeyondItInATinyFile", [] { return imageRefusal(freeWidth, freeHeight + 1, 1); },
             "image of 4096 x 2049 pixels cannot be held in a file of 1 bytes"},
        Edge{"LargestImageInAFileThatHoldsIt",
             [] { return imageRefusal(4096, 4096, mostImageBytes / maximumCompression); }, ""},
        Edge{"LargestImageInAFileAByteShort",
             [] { return imageRefusal(4096, 4096, mostImageBytes / maximumCompression - 1); },
             "image of 4096 x 4096 pixels cannot be held in a file of 65535 bytes"},
        Edge{"ImageARowBeyondTheMostDecoded", [] { return imageRefusal(4096, 4097, 1u << 30); },
             "image of 4096 x 4097 pixels is more than the game decodes (64 MiB of pixels)"},
        // JPEG scans and the memory beside the pixels.
        Edge{"AsManyJpegScansAsTheLimit",
             [] {
                 // The braces hold the scans, the blocks they walk and the arithmetic-coded
                 // positions, in that order; the second argument is the file's size in bytes.
                 return jpegWorkRefusal({mostJpegScans, 0, 0}, 1);
             },
             ""},
        Edge{"OneJpegScanMore",
             [] {
                 return jpegWorkRefusal({mostJpegScans + 1, 0, 0}, 1);
             },
             "more than 100 scans"},
        Edge{"JpegScansWalkingTheMostBlocks",
             [] {
                 // Both limits reached at once still pass: neither tightens the other.
                 return jpegWorkRefusal({mostJpegScans, mostJpegScanBlocks, 0}, 1);
             },
             ""},
        Edge{"JpegScansWalkingABlockMore",
             [] {
                 // A single scan keeps the scan limit out of the case, so only the blocks can be
                 // the cause.
                 return jpegWorkRefusal({1, mostJpegScanBlocks + 1, 0}, 1);
             },
             "its scans walk more than 5767168 blocks"},
        Edge{"ArithmeticPositionsUpToTheFreeAmount",
             [] {
                 return jpegWorkRefusal({1, 1, freeJpegArithmeticPositions}, 1);
             },
             ""},
        Edge{"ArithmeticPositionsOneBeyondTheFreeAmount",
             [] {
                 // A file of 64 << 10 = 65536 bytes still earns nothing above the free amount.
                 return jpegWorkRefusal({1, 1, freeJpegArithmeticPositions + 1}, 64 << 10);
             },
             "its arithmetic-coded scans walk more than 33554432 coefficient positions, for a file of 65536 bytes"},
        Edge{"ArithmeticPositionsALargerFileHolds",
             [] {
                 // 34464 is 100000 - 65536: each byte past the first 64 KiB adds 1024 positions,
                 // so the allowance is 33554432 + 35291136 = 68845568.
                 return jpegWorkRefusal({1, 1, freeJpegArithmeticPositions + 1024 * 34464}, 100000);
             },
             ""},
        Edge{"ArithmeticPositionsOneBeyondWhatALargerFileHolds",
             [] {
                 return jpegWorkRefusal({1, 1, freeJpegArithmeticPositions + 1024 * 34464 + 1}, 100000);
             },
             "its arithmetic-coded scans walk more than 68845568 coefficient positions, for a file of 100000 bytes"},
        Edge{"JpegMemoryBesideTheLargestImage",
             [] { return std::to_string(jpegWorkingBytes(mostImageBytes, 1) >> 20); }, "104"},
        Edge{"JpegMemoryBesideALargerFile",
             [] { return std::to_string(jpegWorkingBytes(mostImageBytes, mostImageBytes + 1) >> 20); }, "103"},
        Edge{"JpegMemoryBesideAFileOfAllOfIt", [] { return std::to_string(jpegWorkingBytes(4, mostJpegDecodeBytes)); },
             "1"},
        // Sound layouts.
        Edge{"OneChannelAtOneHertz", [] { return soundFormatRefusal(1, 1); }, ""},
        Edge{"MostChannelsAtTheHighestRate", [] { return soundFormatRefusal(mostChannels, highestSampleRate); }, ""},
        Edge{"NoChannels", [] { return soundFormatRefusal(0, 44100); },
             "sound of 0 channels at 44100 Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to 384000 Hz"},
        Edge{"OneChannelTooMany", [] { return soundFormatRefusal(mostChannels + 1, 44100); },
             "sound of 9 channels at 44100 Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to 384000 Hz"},
        // SFML has no layout for 3 or 5 channels.
        Edge{"ThreeChannels", [] { return soundFormatRefusal(3, 44100); },
             "sound of 3 channels at 44100 Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to 384000 Hz"},
        Edge{"FiveChannels", [] { return soundFormatRefusal(5, 44100); },
             "sound of 5 channels at 44100 Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to 384000 Hz"},
        Edge{"FourSixAndSevenChannels",
             [] { return soundFormatRefusal(4, 44100) + soundFormatRefusal(6, 44100) + soundFormatRefusal(7, 44100); },
             ""},
        Edge{"NoRate", [] { return soundFormatRefusal(2, 0); },
             "sound of 2 channels at 0 Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to 384000 Hz"},
        Edge{"OneHertzTooMany", [] { return soundFormatRefusal(2, highestSampleRate + 1); },
             "sound of 2 channels at 384001 Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to 384000 Hz"},
        // Sound sizes: 16-bit samples, so the free bytes are 8 Mi stereo frames.
        Edge{"NoFrames", [] { return soundSizeRefusal(0, 2, 100); }, "sound holds no samples"},
        Edge{"FreeFramesFromAnEmptyFile", [] { return soundSizeRefusal(freeBytes / 4, 2, 0); }, ""},
        Edge{"OneFrameMore", [] { return soundSizeRefusal(freeBytes / 4 + 1, 2, 0); },
             "sound claims 33554436 bytes of samples, more than a file of 0 bytes can hold"},
        Edge{"OneFrameMoreInAFileThatHoldsIt", [] { return soundSizeRefusal(freeBytes / 4 + 1, 2, 32769); }, ""},
        Edge{"FramesNoCountCanHold", [] { return soundSizeRefusal(UINT64_MAX, 8, 1000); },
             "sound claims 18446744073709551615 bytes of samples, more than a file of 1000 bytes can hold"},
        // Glyphs.
        Edge{"GlyphAtTheLimit", [] { return glyphRefusal('W', largestGlyphSide, largestGlyphSide); }, ""},
        Edge{"GlyphAPixelWider", [] { return glyphRefusal('W', largestGlyphSide + 1, 1); },
             "glyph of 'W' is 112 x 1 pixels at 30 px (at most 111)"},
        Edge{"GlyphAPixelTaller", [] { return glyphRefusal('g', 1, largestGlyphSide + 1); },
             "glyph of 'g' is 1 x 112 pixels at 30 px (at most 111)"},
        // The work of drawing glyphs, alone and the printable ones together.
        Edge{"GlyphWorkAtTheLimits",
             [] {
                 // Points come first, then pixels of edges.
                 return glyphWorkRefusal('@', {mostGlyphPoints, mostGlyphEdgePixels});
             },
             ""},
        Edge{"GlyphAPointMore",
             [] {
                 // Zero edges leave the points as the only possible cause.
                 return glyphWorkRefusal('@', {mostGlyphPoints + 1, 0});
             },
             "glyph of '@' has 4001 points (at most 4000)"},
        Edge{"GlyphAPixelOfEdgeMore",
             [] {
                 return glyphWorkRefusal('@', {0, mostGlyphEdgePixels + 1});
             },
             "glyph of '@' has 10001 pixels of edges at 30 px (at most 10000)"},
        Edge{"GlyphsWorkAtTheLimits",
             [] {
                 // These totals are for the printable glyphs together. 50 glyphs at their own
                 // limit of 4000 points already use up the 200000, so a font can pass glyph by
                 // glyph and still be refused here.
                 return fontWorkRefusal({mostFontPoints, mostFontEdgePixels});
             },
             ""},
        Edge{"GlyphsAPointMore",
             [] {
                 return fontWorkRefusal({mostFontPoints + 1, 0});
             },
             "the printable glyphs have 200001 points (at most 200000)"},
        Edge{"GlyphsAPixelOfEdgeMore",
             [] {
                 return fontWorkRefusal({0, mostFontEdgePixels + 1});
             },
             "the printable glyphs have 500001 pixels of edges at 30 px (at most 500000)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
