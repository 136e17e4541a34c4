// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ResourceCheck.h"
#include "AssetManager.h"
#include "LevelFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Puts the resource checks, and the asset store that relies on them, before small files made by
// hand or by SFML and then damaged. Each test writes into a TempDir of its own and reads the
// answer: an empty string accepts the file, other text is the reason for refusing it. The builders
// of bytes are shared, so a change to the length of what gifClaiming or wave returns also moves
// offsets and sizes that later tests spell out. The GuardedLoading test goes through
// AssetManager's shared maps, which its TearDown has to restore.
void writeBytes(const fs::path& file, const std::string& bytes)
{
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // a check opens it. Binary mode keeps Windows from turning \n into \r\n.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bits above the low sixteen are dropped, so 65535 is the most a field made here can claim.
std::string le16(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

// Low half first: 22050 is 0x5622 and gives the bytes 22 56 00 00.
std::string le32(unsigned v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A GIF header that claims a size and holds nothing else.
std::string gifClaiming(unsigned width, unsigned height)
{
    // Always 30 bytes, 6 + 2 + 2 + 20, the size ImageDensity expects in its message.
    return "GIF89a" + le16(width) + le16(height) + std::string(20, '\0');
}

struct WaveLayout {
    const char* name;
    bool dataFirst;
    unsigned channels;
    unsigned rate;
    unsigned blockAlign;
    // The expected verdict; wave() does not read it.
    bool broken;
};

// Builds a 16-bit PCM file whose fields follow the layout even where they make no sense. The
// format chunk takes 24 bytes and the data chunk 12, so the RIFF size is 36 + 4 = 40, and the
// first chunk starts at byte 12, where other tests cut.
std::string wave(const WaveLayout& layout)
{
    const std::string format = "fmt " + le32(16) + le16(1) + le16(layout.channels) + le32(layout.rate) +
                               le32(layout.rate * layout.blockAlign) + le16(layout.blockAlign) + le16(16);
    // Four bytes are two 16-bit mono samples, the count GuardedLoading expects of good.wav.
    const std::string data = "data" + le32(4) + std::string(4, '\0');
    const std::string body = layout.dataFirst ? data + format : format + data;
    return "RIFF" + le32(static_cast<unsigned>(body.size()) + 4) + "WAVE" + body;
}

class WaveCheck : public ::testing::TestWithParam<WaveLayout> {};

TEST_P(WaveCheck, RefusesWhatWouldMakeTheDecoderDivideByZero)
{
    TempDir dir;
    const fs::path file = dir.path() / "sound.wav";
    writeBytes(file, wave(GetParam()));
    EXPECT_EQ(resource::brokenWave(file).empty(), !GetParam().broken);
}

// Each broken layout departs from the first in what its name says. nineChannels also raises the
// block to 18 bytes, 9 x 2, so that the alignment agrees with the channels and only their number
// is at fault; dataFirst has good fields in the wrong order.
INSTANTIATE_TEST_SUITE_P(Layouts, WaveCheck,
                         ::testing::Values(WaveLayout{"sound", false, 1, 22050, 2, false},
                                           WaveLayout{"dataFirst", true, 1, 22050, 2, true},
                                           WaveLayout{"noChannels", false, 0, 22050, 2, true},
                                           WaveLayout{"noRate", false, 1, 0, 2, true},
                                           WaveLayout{"noAlignment", false, 1, 22050, 0, true},
                                           WaveLayout{"nineChannels", false, 9, 22050, 18, true},
                                           WaveLayout{"rateBeyondAny", false, 1, 384001, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveCheck, SkipsUnknownChunksAndLeavesOtherFormatsAlone)
{
    TempDir dir;
    const WaveLayout sound{"sound", false, 1, 22050, 2, false};
    const std::string plain = wave(sound);
    // A LIST chunk of odd length in front of the format, unpadded: SFML
    // takes the next chunk right after the stated size. Padded, SFML finds
    // no format, and neither does the check.
    const std::string withList = plain.substr(0, 12) + "LIST" + le32(3) + std::string(3, 'x') + plain.substr(12);
    writeBytes(dir.path() / "list.wav", withList);
    writeBytes(dir.path() / "padded.wav",
               plain.substr(0, 12) + "LIST" + le32(3) + std::string(4, 'x') + plain.substr(12));
    // Only the RIFF header is left, with no chunk after it.
    writeBytes(dir.path() / "nofmt.wav", plain.substr(0, 12));
    writeBytes(dir.path() / "tune.ogg", "OggS and so on");
    writeBytes(dir.path() / "empty.wav", "");

    EXPECT_EQ(resource::brokenWave(dir.path() / "list.wav"), "");
    EXPECT_EQ(resource::brokenWave(dir.path() / "padded.wav"), "WAVE file has no format chunk");
    EXPECT_NE(resource::brokenWave(dir.path() / "nofmt.wav"), "");
    // A file that does not start as a WAVE gets no objection here, whatever its extension: the
    // empty .wav passes as the Ogg file does.
    EXPECT_EQ(resource::brokenWave(dir.path() / "tune.ogg"), "");
    EXPECT_EQ(resource::brokenWave(dir.path() / "empty.wav"), "");
}

TEST(ImageSize, IsReadFromTheHeaderOfTheCommonFormats)
{
    TempDir dir;
    for (const char* name : {"a.png", "a.bmp", "a.jpg"})
        writeImage(dir.path() / name, {37, 21}, sf::Color::Red);
    // SFML does not write GIF, so this header is made by hand.
    writeBytes(dir.path() / "a.gif", gifClaiming(37, 21));
    // The eight signature bytes alone: known as a PNG, but ending before the size.
    writeBytes(dir.path() / "short.png", "\x89PNG\r\n\x1a\n");
    writeBytes(dir.path() / "text.png", "just some words");

    // Width and height differ, so reading them in the wrong order would show.
    for (const char* name : {"a.png", "a.bmp", "a.jpg", "a.gif"})
        EXPECT_EQ(resource::claimedImageSize(dir.path() / name), sf::Vector2u(37, 21)) << name;
    EXPECT_EQ(resource::claimedImageSize(dir.path() / "short.png"), std::nullopt);
    EXPECT_EQ(resource::claimedImageSize(dir.path() / "text.png"), std::nullopt);
    EXPECT_EQ(resource::claimedImageSize(dir.path() / "absent.png"), std::nullopt);
}

TEST(ImageSize, TooLargeOnlyBeyondTheLargestTexture)
{
    TempDir dir;
    // The limit itself is allowed and one pixel more is not. tall.gif is narrow, so only a check
    // of the height can refuse it.
    writeBytes(dir.path() / "edge.gif", gifClaiming(4096, 10));
    writeBytes(dir.path() / "wide.gif", gifClaiming(4097, 10));
    writeBytes(dir.path() / "tall.gif", gifClaiming(10, 65535));

    EXPECT_EQ(resource::imageTooLarge(dir.path() / "edge.gif", 4096), "");
    EXPECT_NE(resource::imageTooLarge(dir.path() / "wide.gif", 4096), "");
    EXPECT_NE(resource::imageTooLarge(dir.path() / "tall.gif", 4096), "");
}

// The store skips what the checks refuse, leaving the empty asset under its key.
class GuardedLoading : public ::testing::Test {
protected:
    // The maps are static and outlive the test, so this test's keys are cleared before the game's
    // assets are loaded again for whichever test runs next.
    void TearDown() override
    {
        AssetManager::textures.clear();
        AssetManager::sounds.clear();
        level::loadAssets();
    }
    TempDir dir;
};

TEST_F(GuardedLoading, DamagedFilesBecomeEmptyAssets)
{
    // GIF bytes under a .png name: the claim is found by content, not by extension.
    writeBytes(dir.path() / "huge.png", gifClaiming(65535, 65535));
    writeImage(dir.path() / "fine.png", {3, 3}, sf::Color::Red);
    // A folder with a sound's extension still gets its key, with an empty sound under it.
    fs::create_directory(dir.path() / "extra.wav");
    writeBytes(dir.path() / "fpe.wav", wave({"dataFirst", true, 1, 22050, 2, true}));
    writeBytes(dir.path() / "good.wav", wave({"sound", false, 1, 22050, 2, false}));

    ::testing::internal::CaptureStderr();
    // Both calls stay between capture and release, since the skip messages are checked below.
    AssetManager::addTextures(dir.path());
    AssetManager::addSounds(dir.path());
    const std::string messages = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(AssetManager::getTexture("huge").getSize(), sf::Vector2u(0, 0));
    EXPECT_EQ(AssetManager::getTexture("fine").getSize(), sf::Vector2u(3, 3));
    EXPECT_EQ(AssetManager::getSounds("extra").getSampleCount(), 0u);
    EXPECT_EQ(AssetManager::getSounds("fpe").getSampleCount(), 0u);
    EXPECT_EQ(AssetManager::getSounds("good").getSampleCount(), 2u);
    // Paths in messages take the generic form on every system.
    EXPECT_NE(messages.find("korvandi: skipping " + (dir.path() / "huge.png").generic_string()), std::string::npos);
    EXPECT_NE(messages.find("korvandi: skipping " + (dir.path() / "fpe.wav").generic_string()), std::string::npos);
}

// Headers of the formats that carry their size elsewhere, each claiming 37 x 21.
std::string be16(unsigned v)
{
    // High byte first, the reverse of le16, as PNG, PSD and PIC store their numbers.
    return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string be32(unsigned v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

struct HeaderCase {
    const char* name;
    std::string bytes;
};

class OtherImageSize : public ::testing::TestWithParam<HeaderCase> {};

// The file has no extension, so the format must be recognised from the bytes alone.
TEST_P(OtherImageSize, IsReadWhereTheDecoderReadsIt)
{
    TempDir dir;
    writeBytes(dir.path() / "image", GetParam().bytes);
    EXPECT_EQ(resource::claimedImageSize(dir.path() / "image"), sf::Vector2u(37, 21));
}

// PSD and HDR give the height before the width, the others the width first. The TGA start is built
// with an explicit length because its literal begins with NUL, where a plain conversion to
// std::string would stop.
INSTANTIATE_TEST_SUITE_P(Formats, OtherImageSize,
                         ::testing::Values(HeaderCase{"psd", "8BPS" + be16(1) + std::string(6, '\0') + be16(3) +
                                                                 be32(21) + be32(37) + be16(8) + be16(3)},
                                           HeaderCase{"pic", "\x53\x80\xF6\x34" + std::string(84, '\0') + "PICT" +
                                                                 be16(37) + be16(21) + std::string(8, '\0')},
                                           HeaderCase{"ppm", "P6\n# made by hand\n37 21\n255\n"},
                                           HeaderCase{"hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 21 +X 37\n"},
                                           HeaderCase{"tga", std::string("\0\0\2", 3) + std::string(9, '\0') +
                                                                 le16(37) + le16(21) + "\x20\x08"}),
                         [](const auto& info) { return std::string(info.param.name); });

// TGA has no signature at its start, so words can be told from an image only by header values that
// make no sense.
TEST(OtherImageSize, TextThatLooksLikeNoHeaderClaimsNothing)
{
    TempDir dir;
    writeBytes(dir.path() / "notes.tga", "plain words that are no image");
    writeBytes(dir.path() / "short.psd", "8BPS\0\1");
    EXPECT_EQ(resource::claimedImageSize(dir.path() / "notes.tga"), std::nullopt);
    EXPECT_EQ(resource::claimedImageSize(dir.path() / "short.psd"), std::nullopt);
}

TEST(ImageDensity, RefusesOnlyClaimsTheFileIsFarTooSmallFor)
{
    TempDir dir;
    // 8192 x 8192 is 256 MiB decoded: a 30-byte file cannot hold it, a
    // 256 KiB one could; 2048 x 2048 (16 MiB) is always allowed.
    writeBytes(dir.path() / "bomb.gif", gifClaiming(8192, 8192));
    // Now 262,174 bytes, which puts 256 MiB of pixels just under 1024 times the file's size.
    writeBytes(dir.path() / "large.gif", gifClaiming(8192, 8192) + std::string(256 * 1024, '\0'));
    // As short as bomb.gif, yet accepted, because its 16 MiB decoded falls under the allowance.
    writeBytes(dir.path() / "small.gif", gifClaiming(2048, 2048));
    EXPECT_EQ(resource::imageTooDense(dir.path() / "bomb.gif"),
              "image of 8192 x 8192 pixels cannot be held in a file of 30 bytes");
    EXPECT_EQ(resource::imageTooDense(dir.path() / "large.gif"), "");
    EXPECT_EQ(resource::imageTooDense(dir.path() / "small.gif"), "");
}

TEST(PngData, MustEndInsideTheFile)
{
    TempDir dir;
    writeImage(dir.path() / "whole.png", {64, 64}, sf::Color(10, 20, 30));
    const std::string png = readBytes(dir.path() / "whole.png");
    // Points at the first byte of the data, just past the chunk's type. The four-byte length lies
    // at data - 8 to data - 5, before the type.
    const std::size_t data = png.find("IDAT") + 4;
    // Only the low two bytes of the length are read, so the chunk must stay under 65536 bytes; 64
    // x 64 pixels of one colour do. The casts stop a char of 0x80 or more from being
    // sign-extended.
    const std::uint32_t length = static_cast<unsigned char>(png[data - 5]) | static_cast<unsigned char>(png[data - 6])
                                                                                 << 8;
    // A file cut off inside the data, and data whose chunk was shortened
    // to leave out the stream's last bytes.
    const std::string cut = png.substr(0, data + length / 2);
    std::string shortened = png;
    // The new length replaces four bytes by four, so data still points at the right place for the
    // erase. The chunks after it stay in step, and only the compressed stream is incomplete.
    shortened.replace(data - 8, 4, be32(length - 6));
    // Six bytes, because the last four of a zlib stream are its checksum: taking more than those
    // cuts into the compressed data itself.
    shortened.erase(data + length - 6, 6);
    writeBytes(dir.path() / "cut.png", cut);
    writeBytes(dir.path() / "shortened.png", shortened);

    EXPECT_EQ(resource::textureRefusal(dir.path() / "whole.png", 4096), "");
    EXPECT_EQ(resource::textureRefusal(dir.path() / "cut.png", 4096), "PNG image data is cut short");
    EXPECT_EQ(resource::textureRefusal(dir.path() / "shortened.png", 4096), "PNG image data is cut short");
}

struct ScanTables {
    // The table byte the last component of the scan gets, and the reason.
    char tables;
    // Empty where the scan must be accepted.
    const char* reason;
};

class JpegScan : public ::testing::TestWithParam<ScanTables> {};

// SFML writes a colour JPEG with tables 0 for brightness and 1 for colour.
TEST_P(JpegScan, MayUseOnlyTablesTheFileDefines)
{
    TempDir dir;
    writeImage(dir.path() / "plain.jpg", {16, 16}, sf::Color(200, 40, 90));
    std::string jpeg = readBytes(dir.path() / "plain.jpg");
    const std::size_t scan = jpeg.find("\xFF\xDA");
    // After the marker and a two-byte length come the component count, 3, and a pair of id and
    // table byte for each. The last table byte is thus at scan + 10. Should the encoder lay this
    // out otherwise, the test stops here instead of changing some other byte.
    ASSERT_EQ(jpeg.substr(scan + 4, 7), std::string("\x03\x01\x00\x02\x11\x03\x11", 7));
    jpeg[scan + 10] = GetParam().tables;
    writeBytes(dir.path() / "scan.jpg", jpeg);
    EXPECT_EQ(resource::textureRefusal(dir.path() / "scan.jpg", 4096), GetParam().reason);
}

// The high half of the byte picks the DC table and the low half the AC table: 0x21 asks for DC 2
// and AC 1, 0x13 for DC 1 and AC 3. 0x01 mixes tables 0 and 1, which is allowed as both are
// defined.
INSTANTIATE_TEST_SUITE_P(
    Tables, JpegScan,
    ::testing::Values(ScanTables{'\x11', ""}, ScanTables{'\x01', ""},
                      ScanTables{'\x21', "JPEG scan uses Huffman table 2 (DC), which no table before it defines"},
                      ScanTables{'\x13', "JPEG scan uses Huffman table 3 (AC), which no table before it defines"}));

// An interlaced 1 x 1 grey PNG whose one stored deflate block holds 100
// bytes: a filter byte, the pixel 128, and 98 bytes the decoder does not
// need. Chunk checksums are left zero; the decoder does not read them.
std::string pngWithLongStream()
{
    // Width, height, then depth 8, grey, and a last byte of 1 for interlaced: the 13 bytes the
    // chunk's length states.
    const std::string header = be32(1) + be32(1) + std::string("\x08\x00\x00\x00\x01", 5);
    std::string stored(100, '\0');
    stored[1] = '\x80';
    // Two bytes of zlib header, 01 for a final stored block, then the length 0x0064, which is 100,
    // and its complement 0xff9b, both low byte first. A change to the size of stored must change
    // both.
    const std::string stream = std::string("\x78\x01\x01\x64\x00\x9b\xff", 7) + stored;
    return "\x89PNG\r\n\x1a\n" + be32(13) + "IHDR" + header + be32(0) + be32(static_cast<unsigned>(stream.size())) +
           "IDAT" + stream + be32(0) + be32(0) + "IEND" + be32(0);
}

TEST(PngData, MayInflateToMoreThanItsPixels)
{
    TempDir dir;
    writeBytes(dir.path() / "long.png", pngWithLongStream());
    EXPECT_EQ(resource::textureRefusal(dir.path() / "long.png", 4096), "");
    sf::Image image;
    // Decoding with SFML as well shows that the check accepts a file the decoder really reads,
    // with the grey 128 in all three colours.
    ASSERT_TRUE(image.loadFromFile((dir.path() / "long.png").string()));
    EXPECT_EQ(image.getPixel(0, 0), sf::Color(128, 128, 128));
}

TEST(WaveData, ASoundMayNotClaimMoreThanItsFileHoldsAStreamMay)
{
    TempDir dir;
    const std::string plain = wave({"sound", false, 1, 22050, 2, false});
    std::string claiming = plain;
    // Only the data chunk's size changes; the four bytes after it and the RIFF size stay.
    // 0x7FFFFFFE is 2147483646, the number in the message.
    claiming.replace(plain.find("data") + 4, 4, le32(0x7FFFFFFE));
    writeBytes(dir.path() / "claiming.wav", claiming);
    writeBytes(dir.path() / "plain.wav", plain);

    EXPECT_EQ(resource::soundRefusal(dir.path() / "claiming.wav"),
              "WAVE data claims 2147483646 bytes but the file holds 4 after its header");
    // The same file passes as music, which SFML streams piece by piece, whereas a sound buffer
    // takes all its samples into memory at once.
    EXPECT_EQ(resource::musicRefusal(dir.path() / "claiming.wav"), "");
    EXPECT_EQ(resource::soundRefusal(dir.path() / "plain.wav"), "");
}

} // namespace
