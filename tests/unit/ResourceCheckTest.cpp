// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ResourceCheck.h"
#include "AssetManager.h"
#include "LevelFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string le16(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

std::string le32(unsigned v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A GIF header that claims a size and holds nothing else.
std::string gifClaiming(unsigned width, unsigned height)
{
    return "GIF89a" + le16(width) + le16(height) + std::string(20, '\0');
}

struct WaveLayout {
    const char* name;
    bool dataFirst;
    unsigned channels;
    unsigned rate;
    unsigned blockAlign;
    bool broken;
};

std::string wave(const WaveLayout& layout)
{
    const std::string format = "fmt " + le32(16) + le16(1) + le16(layout.channels) + le32(layout.rate) +
                               le32(layout.rate * layout.blockAlign) + le16(layout.blockAlign) + le16(16);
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
    writeBytes(dir.path() / "nofmt.wav", plain.substr(0, 12));
    writeBytes(dir.path() / "tune.ogg", "OggS and so on");
    writeBytes(dir.path() / "empty.wav", "");

    EXPECT_EQ(resource::brokenWave(dir.path() / "list.wav"), "");
    EXPECT_EQ(resource::brokenWave(dir.path() / "padded.wav"), "WAVE file has no format chunk");
    EXPECT_NE(resource::brokenWave(dir.path() / "nofmt.wav"), "");
    EXPECT_EQ(resource::brokenWave(dir.path() / "tune.ogg"), "");
    EXPECT_EQ(resource::brokenWave(dir.path() / "empty.wav"), "");
}

// The store skips what the checks refuse, leaving the empty asset under its key.
class GuardedLoading : public ::testing::Test {
protected:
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
    writeBytes(dir.path() / "huge.png", gifClaiming(65535, 65535));
    writeImage(dir.path() / "fine.png", {3, 3}, sf::Color::Red);
    fs::create_directory(dir.path() / "extra.wav");
    writeBytes(dir.path() / "fpe.wav", wave({"dataFirst", true, 1, 22050, 2, true}));
    writeBytes(dir.path() / "good.wav", wave({"sound", false, 1, 22050, 2, false}));

    ::testing::internal::CaptureStderr();
    AssetManager::addTextures(dir.path());
    AssetManager::addSounds(dir.path());
    const std::string messages = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(AssetManager::getTexture("huge").getSize(), sf::Vector2u(0, 0));
    EXPECT_EQ(AssetManager::getTexture("fine").getSize(), sf::Vector2u(3, 3));
    EXPECT_EQ(AssetManager::getSounds("extra").getSampleCount(), 0u);
    EXPECT_EQ(AssetManager::getSounds("fpe").getSampleCount(), 0u);
    EXPECT_EQ(AssetManager::getSounds("good").getSampleCount(), 2u);
    EXPECT_NE(messages.find("korvandi: skipping " + (dir.path() / "huge.png").string()), std::string::npos);
    EXPECT_NE(messages.find("korvandi: skipping " + (dir.path() / "fpe.wav").string()), std::string::npos);
}

TEST(WaveData, ASoundMayNotClaimMoreThanItsFileHoldsAStreamMay)
{
    TempDir dir;
    const std::string plain = wave({"sound", false, 1, 22050, 2, false});
    std::string claiming = plain;
    claiming.replace(plain.find("data") + 4, 4, le32(0x7FFFFFFE));
    writeBytes(dir.path() / "claiming.wav", claiming);
    writeBytes(dir.path() / "plain.wav", plain);

    EXPECT_EQ(resource::soundRefusal(dir.path() / "claiming.wav"),
              "WAVE data claims 2147483646 bytes but the file holds 4 after its header");
    EXPECT_EQ(resource::musicRefusal(dir.path() / "claiming.wav"), "");
    EXPECT_EQ(resource::soundRefusal(dir.path() / "plain.wav"), "");
}

} // namespace
