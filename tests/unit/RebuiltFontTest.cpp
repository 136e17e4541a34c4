// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The font the game writes from a worker's glyph table: read back by
// fontTools and by SFML, drawn beside the font it was made from, and the
// game's check refusing each number a worker could lie with.
#include "RebuiltFont.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "game/GlyphTableReader.h"
#include "game/ResourceFile.h"
#include "game/TrueTypeWriter.h"
#include "shared/GlyphTable.h"
#include "shared/ResourceLimits.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Text.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace fs = std::filesystem;

namespace {

using glyphs::ContourEnd;
using glyphs::GlyphRecord;
using glyphs::KerningRecord;
using glyphs::PointRecord;
using glyphs::TableHeader;

// A table as a worker writes one: .notdef, a square for 'A' and a curved
// triangle for 'B', whose two controls in a row imply the point between
// them, and 'A' kerned to 'B'.
struct SmallTable {
    TableHeader header{0, 0, 0, 0, 1000, 800, -200, 1200, -100, 50};
    std::vector<GlyphRecord> glyphs{{0, 500, 0, 0}, {'A', 600, 1, 4}, {'B', 700, 1, 5}};
    std::vector<ContourEnd> ends{{3}, {4}};
    std::vector<PointRecord> points{{100, 0, 1},   {100, 500, 1}, {500, 500, 1}, {500, 0, 1},  {50, 0, 1},
                                    {300, 700, 0}, {500, 700, 0}, {650, 0, 1},   {350, -50, 0}};
    std::vector<KerningRecord> kerning{{1, 2, -80}};

    std::vector<unsigned char> bytes() const
    {
        TableHeader counted = header;
        counted.glyphCount = static_cast<std::uint32_t>(glyphs.size());
        counted.contourCount = static_cast<std::uint32_t>(ends.size());
        counted.pointCount = static_cast<std::uint32_t>(points.size());
        counted.kerningCount = static_cast<std::uint32_t>(kerning.size());
        std::vector<unsigned char> out;
        append(out, &counted, sizeof counted);
        append(out, glyphs.data(), glyphs.size() * sizeof(GlyphRecord));
        append(out, ends.data(), ends.size() * sizeof(ContourEnd));
        append(out, points.data(), points.size() * sizeof(PointRecord));
        append(out, kerning.data(), kerning.size() * sizeof(KerningRecord));
        return out;
    }

    static void append(std::vector<unsigned char>& out, const void* from, std::size_t bytes)
    {
        const auto* start = static_cast<const unsigned char*>(from);
        out.insert(out.end(), start, start + bytes);
    }
};

std::vector<unsigned char> writtenFrom(const std::vector<unsigned char>& table)
{
    const GlyphTableRead read = readGlyphTable(table.data(), table.size());
    EXPECT_EQ(read.fault, "");
    return writeTrueType(read.font);
}

// fontTools is Debian's, and the Windows build's tests run under Wine.
#ifndef _WIN32
std::string commandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// fontTools checks every table's checksum and the whole font's on reading
// (checkChecksums=2 fails on any that is off), and each table is decompiled.
TEST(TrueTypeWriter, WritesAFontFontToolsReadsBack)
{
    TempDir dir;
    const fs::path file = dir.path() / "small.ttf";
    writeBytes(file, writtenFrom(SmallTable().bytes()));
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1], checkChecksums=2)\n"
        "for tag in sorted(f.reader.keys()): f[tag]\n"
        "g = f.getGlyphSet()\n"
        "glyf = f['glyf']\n"
        "print(sorted(f.reader.keys()))\n"
        "print(f['head'].unitsPerEm, f['hhea'].ascent, f['hhea'].descent, f['hhea'].lineGap, f['maxp'].numGlyphs,\n"
        "      f['maxp'].maxPoints, f['maxp'].maxContours, f['post'].underlinePosition, f['post'].underlineThickness)\n"
        "print(f.getBestCmap())\n"
        "for name in f.getGlyphOrder():\n"
        "    c, e, fl = glyf[name].getCoordinates(glyf)\n"
        "    print(name, f['hmtx'][name], list(c), list(e), list(fl))\n"
        "print(f['kern'].kernTables[0].kernTable)\n";
    writeFile(dir.path() / "read.py", script);
    const std::string output =
        commandOutput("/usr/bin/python3 " + (dir.path() / "read.py").string() + " " + file.string() + " 2>&1");
    EXPECT_EQ(output, "['OS/2', 'cmap', 'glyf', 'head', 'hhea', 'hmtx', 'kern', 'loca', 'maxp', 'name', 'post']\n"
                      "1000 800 -200 200 3 5 1 -75 50\n"
                      "{65: 'A', 66: 'B'}\n"
                      ".notdef (500, 0) [] [] []\n"
                      "A (600, 100) [(100, 0), (100, 500), (500, 500), (500, 0)] [3] [1, 1, 1, 1]\n"
                      "B (700, 50) [(50, 0), (300, 700), (500, 700), (650, 0), (350, -50)] [4] "
                      "[1, 0, 0, 1, 0]\n"
                      "{('A', 'B'): -80}\n");
}
#endif

// What SFML asks of a font, through its own FreeType.
TEST(TrueTypeWriter, WritesAFontSfmlDrawsWithItsMetricsAndKerning)
{
    const std::vector<unsigned char> bytes = writtenFrom(SmallTable().bytes());
    sf::Font font;
    ASSERT_TRUE(font.loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(font.getInfo().family, "Korvandi");
    // 1000 units per em at 100 px: a unit is a tenth of a pixel.
    EXPECT_EQ(font.getLineSpacing(100), 120.f);
    EXPECT_EQ(font.getKerning('A', 'B', 100), -8.f);
    EXPECT_EQ(font.getKerning('B', 'A', 100), 0.f);
    const sf::Glyph square = font.getGlyph('A', 100, false);
    EXPECT_EQ(square.advance, 60.f);
    EXPECT_EQ(square.bounds, sf::FloatRect(10, -50, 40, 50));
    // A character the font lacks is drawn as .notdef, which is empty.
    EXPECT_EQ(font.getGlyph('z', 100, false).advance, 50.f);
}

// Each kind of number a worker could lie with, changed alone in a table
// that reads well, and the game's words for it.
struct Lie {
    const char* name;
    std::function<void(SmallTable&)> change;
    std::string fault;
    // Bytes written beyond the table's own (or short of them), where the
    // lie is about its length.
    long writtenMore = 0;
};

void PrintTo(const Lie& lie, std::ostream* out)
{
    *out << lie.name;
}

class LyingTable : public ::testing::TestWithParam<Lie> {};

TEST_P(LyingTable, IsRefused)
{
    SmallTable table;
    GetParam().change(table);
    std::vector<unsigned char> bytes = table.bytes();
    const std::uint64_t written = bytes.size() + GetParam().writtenMore;
    bytes.resize(std::max<std::size_t>(bytes.size(), written));
    EXPECT_EQ(readGlyphTable(bytes.data(), written).fault, GetParam().fault);
}

const std::size_t smallTableBytes = SmallTable().bytes().size();

std::string countsTake(std::size_t written)
{
    return "a glyph table whose counts take " + std::to_string(smallTableBytes) + " bytes, where " +
           std::to_string(written) + " were written";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LyingTable,
    ::testing::Values(
        Lie{"AsWritten", [](SmallTable&) {}, ""},
        Lie{"ShorterThanItsHeader", [](SmallTable&) {}, "a glyph table of 39 bytes, shorter than its header",
            39 - static_cast<long>(smallTableBytes)},
        Lie{"LongerThanWritten", [](SmallTable&) {}, countsTake(smallTableBytes - 1), -1},
        Lie{"ShorterThanWritten", [](SmallTable&) {}, countsTake(smallTableBytes + 1), 1},
        Lie{"MoreGlyphsThanCharacters", [](SmallTable& t) { t.glyphs.resize(resource::drawnGlyphCount + 1); },
            "a glyph table of 97 glyphs (1 to 96)"},
        Lie{"NoGlyph", [](SmallTable& t) { t.glyphs.clear(), t.ends.clear(), t.points.clear(), t.kerning.clear(); },
            "a glyph table of 0 glyphs (1 to 96)"},
        Lie{"CharacterTwice", [](SmallTable& t) { t.glyphs[2].character = 'A'; },
            "glyph 2 of character 65, out of place"},
        Lie{"CharacterNotDrawn", [](SmallTable& t) { t.glyphs[2].character = 0x263A; },
            "glyph 2 of character 9786, out of place"},
        Lie{"NotdefOfACharacter", [](SmallTable& t) { t.glyphs[0].character = ' '; },
            "glyph 0 of character 32, out of place"},
        Lie{"TooManyPoints",
            [](SmallTable& t) {
                t.glyphs[1].pointCount = resource::mostTableGlyphPoints + 1;
                t.points.resize(t.points.size() + resource::mostTableGlyphPoints + 1 - 4, {100, 0, 1});
            },
            "glyph 1 of 8001 points"},
        Lie{"PointsOtherThanTheTables", [](SmallTable& t) { t.glyphs[1].pointCount = 5; },
            "glyphs of 2 contours and 10 points, in a table of 2 and 9"},
        Lie{"ContourEndsOutOfOrder",
            [](SmallTable& t) {
                t.glyphs[1].contourCount = 2;
                t.ends = {{2}, {1}, {4}};
            },
            "glyph 1 whose contours end at point 1 after 2, of 4"},
        Lie{"ContourEndPastItsPoints", [](SmallTable& t) { t.ends[0].lastPoint = 4; },
            "glyph 1 whose contours end at point 4 after -1, of 4"},
        Lie{"PointsPastTheLastContour", [](SmallTable& t) { t.ends[0].lastPoint = 2; },
            "glyph 1 of 4 points, its contours 3"},
        Lie{"PointBeyondTheReach", [](SmallTable& t) { t.points[2].x = 4001; },
            "glyph 1 with a point at (4001, 500), beyond 4000 font units"},
        Lie{"PointNeitherOnNorOff", [](SmallTable& t) { t.points[5].onCurve = 2; },
            "glyph 2 with a point neither on nor off the curve"},
        Lie{"NegativeAdvance", [](SmallTable& t) { t.glyphs[1].advance = -1; }, "glyph 1 advancing -1 font units"},
        Lie{"UnitsPerEmTooFew", [](SmallTable& t) { t.header.unitsPerEm = 15; },
            "a font of 15 units per em (the game takes 16 to 16384)"},
        // The height within the reach, but the line gap hhea would hold not.
        Lie{"LineGapBeyondTheReach", [](SmallTable& t) { t.header.ascender = -3000, t.header.height = 4000; },
            "a line metric of 6800 font units, beyond 4000"},
        Lie{"KerningToAnUnknownGlyph", [](SmallTable& t) { t.kerning[0].right = 3; },
            "kerning from glyph 1 to glyph 3, of 3"},
        Lie{"KerningPairsTwice", [](SmallTable& t) { t.kerning.push_back(t.kerning[0]); },
            "kerning pairs out of order"},
        Lie{"KerningBeyondTheReach", [](SmallTable& t) { t.kerning[0].value = -4001; }, "kerning of -4001 font units"}),
    [](const auto& info) { return std::string(info.param.name); });

// The game's own font drawn as the status text is, at 30 px, by SFML from
// the file and from the font the game writes of its glyph table: every
// printable character, underlined once, so that outlines, advances,
// kerning, line spacing and the underline all show.
struct Drawn {
    std::vector<sf::Uint8> pixels;
    unsigned width = 0;
};

Drawn drawnWith(const std::vector<unsigned char>& bytes)
{
    Drawn drawn;
    sf::Font font;
    if (!font.loadFromMemory(bytes.data(), bytes.size()))
        return drawn;
    sf::RenderTexture target;
    if (!target.create(1200, 240))
        return drawn;
    target.clear(sf::Color::White);
    std::string all;
    for (char c = resource::firstDrawnCharacter; c <= resource::lastDrawnCharacter; ++c)
        all += c;
    sf::Text text(all.substr(0, 48) + "\n" + all.substr(48) + "\nSand: 87.5%", font, resource::glyphCheckSize);
    text.setFillColor(sf::Color::Black);
    text.setPosition(10.f, 10.f);
    target.draw(text);
    text.setString("Bag health: 62.5% Time: 41");
    text.setStyle(sf::Text::Underlined);
    text.setPosition(10.f, 170.f);
    target.draw(text);
    target.display();
    const sf::Image image = target.getTexture().copyToImage();
    drawn.pixels.assign(image.getPixelsPtr(), image.getPixelsPtr() + 4 * image.getSize().x * image.getSize().y);
    drawn.width = image.getSize().x;
    return drawn;
}

std::size_t differingPixels(const Drawn& first, const Drawn& second)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 4 <= std::min(first.pixels.size(), second.pixels.size()); i += 4)
        differing += std::memcmp(&first.pixels[i], &second.pixels[i], 4) != 0;
    return differing;
}

struct LookCase {
    const char* name;
    fs::path file;
    std::size_t mostDifferingPixels;
};

// A TrueType font's glyphs are copied as they are, and draw the same to the
// pixel. A CFF or Type 1 font's cubics come within a thirtieth of a pixel,
// which the autohinter at times rounds to the next pixel's edge: measured,
// 8,900 to 10,200 of the 288,000 pixels differ (3.5 per cent), the mean
// difference 2 of 255.
constexpr std::size_t mostCubicDifferingPixels = 12000;

class RebuiltLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(RebuiltLook, MatchesTheFontItWasMadeFrom)
{
    const std::vector<unsigned char> file = resource::readFileBytes(GetParam().file).bytes;
    ASSERT_FALSE(file.empty()) << GetParam().file;
    const RebuiltFont rebuilt = rebuiltFont(file);
    ASSERT_EQ(rebuilt.refusal, "");
    const Drawn original = drawnWith(file);
    const Drawn written = drawnWith(rebuilt.font);
    ASSERT_FALSE(original.pixels.empty());
    ASSERT_EQ(original.pixels.size(), written.pixels.size());
    const std::size_t differing = differingPixels(original, written);
    RecordProperty("differingPixels", static_cast<int>(differing));
    EXPECT_LE(differing, GetParam().mostDifferingPixels);
}

// What SFML reads beside the outlines, from DejaVu Sans, whose kern table
// kerns many printable pairs: the kerning of every pair, the line spacing
// and the underline, at the status text's size.
TEST(RebuiltFont, KernsAndSpacesAsTheFontItWasMadeFrom)
{
    const std::vector<unsigned char> file =
        resource::readFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").bytes;
    ASSERT_FALSE(file.empty());
    const RebuiltFont rebuilt = rebuiltFont(file);
    ASSERT_EQ(rebuilt.refusal, "");
    sf::Font original;
    sf::Font written;
    ASSERT_TRUE(original.loadFromMemory(file.data(), file.size()));
    ASSERT_TRUE(written.loadFromMemory(rebuilt.font.data(), rebuilt.font.size()));
    const unsigned size = resource::glyphCheckSize;
    int kerned = 0;
    for (char a = resource::firstDrawnCharacter; a <= resource::lastDrawnCharacter; ++a) {
        for (char b = resource::firstDrawnCharacter; b <= resource::lastDrawnCharacter; ++b) {
            ASSERT_EQ(written.getKerning(a, b, size), original.getKerning(a, b, size)) << a << b;
            kerned += original.getKerning(a, b, size) != 0;
        }
    }
    EXPECT_GT(kerned, 100);
    EXPECT_EQ(written.getLineSpacing(size), original.getLineSpacing(size));
    EXPECT_EQ(written.getUnderlinePosition(size), original.getUnderlinePosition(size));
    EXPECT_EQ(written.getUnderlineThickness(size), original.getUnderlineThickness(size));
}

// The fonts FontCheckTest passes, but for the WOFF, whose outlines are
// DejaVu Sans' as the WOFF2's are.
std::vector<LookCase> lookCases()
{
    std::vector<LookCase> cases{
        {"Quicksand", quicksandFont(), 0},
        {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
        {"NimbusSans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", mostCubicDifferingPixels},
        {"NimbusSansType1", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", mostCubicDifferingPixels},
        {"NotoSansCjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", mostCubicDifferingPixels},
        {"WenQuanYiMicroHei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
        {"Distressed", testFont("distressed.ttf"), 0},
    };
#ifndef _WIN32
    // The Windows build's FreeType is built without Brotli.
    cases.push_back({"DejaVuSansWoff2", testFont("dejavu.woff2"), 0});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RebuiltLook, ::testing::ValuesIn(lookCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
