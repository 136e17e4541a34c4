// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The font check on the game's own font and other real ones, on bitmap
// fonts written here in BDF, FreeType's plainest format, whose glyph sizes
// are exactly what the file says, and on outline fonts drawn for the tests
// (tests/support/make-test-fonts.py) to cost too much to draw.
#include "worker/decoders/FontCheck.h"
#include "RebuiltFont.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "game/ResourceFile.h"
#include "shared/ResourceLimits.h"

#include <SFML/Graphics/Font.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const fs::path quicksand = "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf";

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

struct BdfFont {
    unsigned pixelSize = resource::glyphCheckSize;
    const char* registry = "ISO10646";
    // The bitmap of 'A', its rows in hexadecimal or else all set; 'B', the
    // glyph of every other character, is 8 x 8.
    unsigned width = 8;
    unsigned height = 8;
    std::vector<std::string> rowsOfA = {};
    // Glyphs beyond ASCII of 512 x 1023 pixels whose rows the file leaves
    // out: FreeType makes their bitmaps, 64 KiB each, all the same.
    unsigned unfilled = 0;
};

std::string glyph(const std::string& name, unsigned code, unsigned width, unsigned height,
                  const std::vector<std::string>& rows = {})
{
    std::string text = "STARTCHAR " + name + "\nENCODING " + std::to_string(code) + "\nSWIDTH 500 0\nDWIDTH " +
                       std::to_string(width) + " 0\nBBX " + std::to_string(width) + " " + std::to_string(height) +
                       " 0 0\nBITMAP\n";
    const std::string row(2 * ((width + 7) / 8), 'F');
    for (unsigned y = 0; y < height; ++y)
        text += (rows.empty() ? row : rows[y]) + "\n";
    return text + "ENDCHAR\n";
}

std::string bdf(const BdfFont& font)
{
    const std::string size = std::to_string(font.pixelSize);
    std::string text = "STARTFONT 2.1\nFONT -korvandi-fixture-medium-r-normal--" + size + "-" + size +
                       "0-75-75-c-80-iso10646-1\nSIZE " + size + " 72 72\nFONTBOUNDINGBOX " +
                       std::to_string(std::max(font.width, 8u)) + " " + std::to_string(std::max(font.height, 8u)) +
                       " 0 0\nSTARTPROPERTIES 6\nDEFAULT_CHAR 66\nPIXEL_SIZE " + size + "\nCHARSET_REGISTRY \"" +
                       font.registry + "\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT " + size +
                       "\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS " + std::to_string(2 + font.unfilled) + "\n";
    text += glyph("A", 'A', font.width, font.height, font.rowsOfA);
    text += glyph("B", 'B', 8, 8);
    for (unsigned i = 0; i < font.unfilled; ++i)
        text += "STARTCHAR u" + std::to_string(i) + "\nENCODING " + std::to_string(0x4E00 + i) +
                "\nSWIDTH 500 0\nDWIDTH 512 0\nBBX 512 1023 0 0\nBITMAP\nENDCHAR\n";
    return text + "ENDFONT\n";
}

// Only that it passes: what the check costs on it is the benchmark's to time
// (bench/micro/FontCheckBenchmarks.cpp), as a unit test asserts no time.
TEST(FontCheck, PassesTheGameFont)
{
    const std::vector<unsigned char> bytes = resource::readFileBytes(quicksand).bytes;
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(resource::checkFont(bytes).refusal, "");
}

struct Refusal {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string reason;
};

class RefusedFont : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedFont, WithItsReason)
{
    EXPECT_EQ(resource::checkFont(GetParam().bytes).refusal, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Fonts, RefusedFont,
                         ::testing::Values(Refusal{"Empty", {}, "empty file"},
                                           Refusal{"Text", bytesOf("not a font, just words\n"),
                                                   "not a font FreeType can open"},
                                           Refusal{"NoUnicodeMap", bytesOf(bdf({30, "KORVANDI-PRIVATE"})),
                                                   "font has no Unicode character map"},
                                           Refusal{"GlyphTallerThanAPage", bytesOf(bdf({30, "ISO10646", 8, 112})),
                                                   "glyph of 'A' is 8 x 112 pixels at 30 px (at most 111)"},
                                           Refusal{"GlyphWiderThanAPage", bytesOf(bdf({30, "ISO10646", 112, 8})),
                                                   "glyph of 'A' is 112 x 8 pixels at 30 px (at most 111)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Outlines that would cost seconds to draw are refused from their unhinted
// outline, before they are hinted or rendered. (A font whose charstrings
// never end is the decoder worker's deadline's: DecoderWorkerTest.)
struct CostlyFont {
    const char* name;
    const char* file;
    std::string reason;
};

class CostlyFontRefused : public ::testing::TestWithParam<CostlyFont> {};

TEST_P(CostlyFontRefused, WithItsReason)
{
    const std::vector<unsigned char> bytes = resource::readFileBytes(testFont(GetParam().file)).bytes;
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(resource::checkFont(bytes).refusal, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, CostlyFontRefused,
    ::testing::Values(CostlyFont{"ZigZagOf16000Points", "zigzag.ttf", "glyph of ' ' has 16000 points (at most 4000)"},
                      CostlyFont{"ZigZagOf4080PointsInSubroutines", "zigzag-subrs.otf",
                                 "glyph of ' ' has 4080 points (at most 4000)"},
                      // 90 glyphs of 2,200 points are 198,000; the 91st, 'z', is one too many.
                      CostlyFont{"GlyphsOfTooManyPointsTogether", "teeth.ttf",
                                 "the printable glyphs have 200200 points (at most 200000)"},
                      // Teeth of 100 px in a box of 99 x 100 pixels.
                      CostlyFont{"CombOf10198PixelsOfEdges", "comb.ttf",
                                 "glyph of ' ' has 10198 pixels of edges at 30 px (at most 10000)"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string beyondTheBudget(std::size_t fileSize)
{
    return "FreeType needs more than " + std::to_string(resource::fontBytesBudget(fileSize)) +
           " bytes for a font file of " + std::to_string(fileSize) + " bytes";
}

// Small files that FreeType unpacks, or makes bitmaps for, into tens of
// megabytes it would keep for the whole run.
struct CostlyToHold {
    const char* name;
    const char* file;
};

void PrintTo(const CostlyToHold& font, std::ostream* out)
{
    *out << font.name;
}

class FontBeyondTheMemory : public ::testing::TestWithParam<CostlyToHold> {};

TEST_P(FontBeyondTheMemory, IsRefused)
{
    const std::vector<unsigned char> bytes = resource::readFileBytes(testFont(GetParam().file)).bytes;
    ASSERT_FALSE(bytes.empty());
    const resource::FontVerdict verdict = resource::checkFont(bytes);
    EXPECT_EQ(verdict.refusal, beyondTheBudget(bytes.size()));
    EXPECT_LE(verdict.freetypeBytes, resource::fontBytesBudget(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontBeyondTheMemory,
                         ::testing::Values(CostlyToHold{"WoffOfAPrivateTableOf30MiB", "private-table.woff"},
                                           CostlyToHold{"BdfOf690UnfilledGlyphs", "unfilled.bdf"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The most glyphs of 64 KiB a small BDF font may have: FreeType then holds
// less than a glyph short of the budget, and one glyph more is refused.
TEST(FontCheck, HoldsFreeTypesMemoryToTheBudget)
{
    const auto verdictWith = [](unsigned unfilled) {
        BdfFont font;
        font.unfilled = unfilled;
        return resource::checkFont(bytesOf(bdf(font)));
    };
    unsigned most = 0;
    while (verdictWith(most + 1).refusal.empty())
        ++most;
    const resource::FontVerdict atTheEdge = verdictWith(most);
    const std::uint64_t budget = resource::fontBytesBudget(bytesOf(bdf({})).size());
    EXPECT_EQ(budget, resource::freeFontBytes);
    EXPECT_LE(atTheEdge.freetypeBytes, budget);
    EXPECT_GT(atTheEdge.freetypeBytes, budget - (64u << 10));
    BdfFont oneMore;
    oneMore.unfilled = most + 1;
    const std::string beyond = bdf(oneMore);
    EXPECT_EQ(resource::checkFont(bytesOf(beyond)).refusal, beyondTheBudget(beyond.size()));
}

struct RealFont {
    const char* name;
    fs::path file;
};

class RealFontPasses : public ::testing::TestWithParam<RealFont> {};

TEST_P(RealFontPasses, TheCheck)
{
    const std::vector<unsigned char> bytes = resource::readFileBytes(GetParam().file).bytes;
    ASSERT_FALSE(bytes.empty()) << GetParam().file;
    const resource::FontVerdict verdict = resource::checkFont(bytes);
    EXPECT_EQ(verdict.refusal, "");
    EXPECT_GT(verdict.freetypeBytes, 0u);
}

// TrueType, CFF, Type 1, TrueType and CFF collections, from Debian's
// fonts-dejavu-core, fonts-urw-base35, fonts-wqy-microhei and
// fonts-noto-cjk; DejaVu Sans as the web serves it, WOFF and WOFF2; and a
// distressed display font, hundreds of short edges a glyph, drawn for the
// test.
std::vector<RealFont> realFonts()
{
    std::vector<RealFont> fonts{
        {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"NimbusSans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"},
        {"NimbusSansType1", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"},
        {"WenQuanYiMicroHei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
        {"NotoSansCjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
        {"DejaVuSansWoff", testFont("dejavu.woff")},
        {"Distressed", testFont("distressed.ttf")},
    };
#ifndef _WIN32
    // The Windows build's FreeType is built without Brotli, which WOFF2
    // is packed with.
    fonts.push_back({"DejaVuSansWoff2", testFont("dejavu.woff2")});
#endif
    return fonts;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFontPasses, ::testing::ValuesIn(realFonts()),
                         [](const auto& info) { return std::string(info.param.name); });

// A bitmap font reaches the game as its pixels traced, a square a pixel:
// at its own size SFML draws them as they are, from the font the game
// wrote of them.
TEST(FontCheck, BitmapFontShowsItsGlyphsTraced)
{
    BdfFont font;
    font.rowsOfA = {"F0", "0F", "AA", "55", "FF", "81", "3C", "18"};
    const RebuiltFont rebuilt = rebuiltFont(bytesOf(bdf(font)));
    ASSERT_EQ(rebuilt.refusal, "");
    sf::Font drawn;
    ASSERT_TRUE(drawn.loadFromMemory(rebuilt.font.data(), rebuilt.font.size()));
    const sf::Glyph glyph = drawn.getGlyph('A', resource::glyphCheckSize, false);
    EXPECT_EQ(glyph.bounds, sf::FloatRect(0, -8, 8, 8));
    EXPECT_EQ(glyph.advance, 8.f);
    const sf::Image page = drawn.getTexture(resource::glyphCheckSize).copyToImage();
    std::vector<std::string> rows;
    for (int y = 0; y < 8; ++y) {
        unsigned bits = 0;
        for (int x = 0; x < 8; ++x) {
            const sf::Uint8 alpha = page.getPixel(glyph.textureRect.left + x, glyph.textureRect.top + y).a;
            bits = bits << 1 | (alpha >= 128 ? 1u : 0u);
        }
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", bits);
        rows.push_back(hex);
    }
    EXPECT_EQ(rows, font.rowsOfA);
}

// A font of bitmaps of another size is drawn from its strike nearest the
// status text's, scaled to it: 8 pixels at 13 px are 18.5 at 30.
TEST(FontCheck, BitmapFontOfAnotherSizeIsDrawnScaled)
{
    const RebuiltFont rebuilt = rebuiltFont(bytesOf(bdf({13})));
    ASSERT_EQ(rebuilt.refusal, "");
    sf::Font drawn;
    ASSERT_TRUE(drawn.loadFromMemory(rebuilt.font.data(), rebuilt.font.size()));
    const sf::FloatRect bounds = drawn.getGlyph('A', resource::glyphCheckSize, false).bounds;
    EXPECT_NEAR(bounds.width, 18.5, 1);
    EXPECT_NEAR(bounds.height, 18.5, 1);
}

// A colour font's glyphs are PNG images, which FreeType reads only where it
// is built with libpng: without it the font passes with every letter blank.
TEST(FontCheck, PngGlyphsAreDrawn)
{
    const std::vector<unsigned char> bytes = resource::readFileBytes(testFont("png-glyphs.ttf")).bytes;
    ASSERT_FALSE(bytes.empty());
    const RebuiltFont rebuilt = rebuiltFont(bytes);
    ASSERT_EQ(rebuilt.refusal, "");
    sf::Font drawn;
    ASSERT_TRUE(drawn.loadFromMemory(rebuilt.font.data(), rebuilt.font.size()));
    const sf::FloatRect bounds = drawn.getGlyph('A', resource::glyphCheckSize, false).bounds;
    EXPECT_NEAR(bounds.width, 16, 1);
    EXPECT_NEAR(bounds.height, 20, 1);
}

TEST(FontCheck, PassesGlyphsUpToTheLimit)
{
    EXPECT_EQ(resource::checkFont(bytesOf(bdf({30, "ISO10646", 111, 111}))).refusal, "");
}

// The limit is SFML's own arithmetic: a glyph at it leaves the first glyph
// page at its 128 pixels, one pixel taller makes SFML grow the page.
TEST(FontCheck, TheLimitIsWhereSfmlsFirstPageStopsHoldingAGlyph)
{
    TempDir dir;
    for (const unsigned height : {resource::largestGlyphSide, resource::largestGlyphSide + 1}) {
        SCOPED_TRACE(height);
        const fs::path file = dir.path() / ("tall" + std::to_string(height) + ".bdf");
        std::ofstream(file) << bdf({30, "ISO10646", 8, height});
        sf::Font font;
        ASSERT_TRUE(font.loadFromFile(file.string()));
        font.getGlyph('A', resource::glyphCheckSize, false);
        const unsigned page = font.getTexture(resource::glyphCheckSize).getSize().y;
        EXPECT_EQ(page, height == resource::largestGlyphSide ? 128u : 256u);
    }
}

} // namespace
