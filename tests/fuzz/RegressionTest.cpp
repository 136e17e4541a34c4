// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every input the fuzzing campaign found to fault SFML's decoders, each
// dropped alone into a resource directory of the real asset store: the
// store must print its one skip line and keep the empty asset. And every
// valid seed and every file of the game's own res/ still passes the gate
// and loads the same pixels or samples SFML decodes from it directly.
#include "AssetManager.h"
#include "ResourceCheck.h"
#include "TempDir.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path regressions = KORVANDI_FUZZ_REGRESSIONS;
const fs::path corpora = KORVANDI_FUZZ_CORPORA;
const fs::path gameResources = KORVANDI_RESOURCES;

struct Reproducer {
    // Under tests/fuzz/regressions: the kind's folder, then the file.
    const char* file;
    // What the gate says, as the skip line ends; {largest} stands for the
    // largest texture the graphics driver takes.
    const char* reason;
};

const std::vector<Reproducer> reproducers = {
    {"textures/psd-claims-327688x251.psd",
     "image of 327688 x 251 pixels is larger than the largest texture ({largest})"},
    {"textures/psd-claims-8x16711686.psd",
     "image of 8 x 16711686 pixels is larger than the largest texture ({largest})"},
    {"textures/png-data-runs-out.png", "PNG image data is cut short"},
    {"textures/png-chunk-claims-4gib.png", "PNG image data is cut short"},
    {"textures/jpeg-huffman-543-codes.jpg", "JPEG Huffman table claims 543 codes (at most 256)"},
    {"textures/jpeg-dc-49-bits.jpg", "JPEG Huffman table gives a DC difference of 49 bits (at most 15)"},
    {"textures/jpeg-progressive-bad-dc-code.jpg", "progressive JPEG: SFML's decoder stops the game on a damaged one"},
    {"textures/jpeg-fill-before-start-271-codes.jpg", "JPEG Huffman table claims 271 codes (at most 256)"},
    {"textures/jpeg-app0-runs-past-end.jpg", "JPEG segment runs past the end of the file"},
    {"textures/jpeg-huffman-counts-past-end.jpg", "JPEG segment runs past the end of the file"},
    {"textures/jpeg-length-past-end.jpg", "JPEG segment runs past the end of the file"},
    {"textures/jpeg-scan-uses-undefined-table.jpg",
     "JPEG scan uses Huffman table 3 (DC), which no table before it defines"},
    {"sounds/flac-claims-93-gb.flac",
     "sound claims 93307376768 bytes of samples, more than a file of 214 bytes can hold"},
    {"sounds/flac-claims-223-gb.flac",
     "sound claims 223401213956 bytes of samples, more than a file of 136 bytes can hold"},
    {"sounds/flac-claims-671-mb.flac",
     "sound claims 671088640 bytes of samples, more than a file of 136 bytes can hold"},
    {"sounds/wav-no-samples.wav", "sound holds no samples"},
    {"sounds/ogg-no-samples.ogg", "sound holds no samples"},
    {"sounds/flac-no-streaminfo.flac", "sound holds no samples"},
    {"sounds/flac-claims-twice-its-samples.flac", "sound data ends after 400 of the 800 samples its header claims"},
    {"sounds/wav-data-claims-2gib.wav", "WAVE data claims 2147483646 bytes but the file holds 4 after its header"},
    {"sounds/wav-rate-1ghz.wav",
     "WAVE format claims 2 channels at 1000000000 Hz; SFML plays at most 8 channels at up to 384000 Hz"},
    {"fonts/otf-glyphs-250-em.otf", "glyph of ' ' is 7312 x 1875 pixels at 30 px (at most 240)"},
    {"music/wav-rate-1ghz.wav",
     "WAVE format claims 2 channels at 1000000000 Hz; SFML plays at most 8 channels at up to 384000 Hz"},
};

std::string expectedReason(std::string reason)
{
    const std::string largest = "{largest}";
    if (const std::size_t at = reason.find(largest); at != std::string::npos)
        reason.replace(at, largest.size(), std::to_string(sf::Texture::getMaximumSize()));
    return reason;
}

// Each case starts and ends with empty tables.
class StoreCase : public ::testing::Test {
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override { clearAll(); }
    static void clearAll()
    {
        AssetManager::textures.clear();
        AssetManager::fonts.clear();
        AssetManager::sounds.clear();
    }
};

class ReproducerCase : public StoreCase, public ::testing::WithParamInterface<Reproducer> {};

TEST_P(ReproducerCase, IsSkippedByTheStoreWithItsReason)
{
    const fs::path source = regressions / GetParam().file;
    const std::string kind = source.parent_path().filename().string();
    TempDir dir;
    const fs::path file = dir.path() / source.filename();
    fs::copy_file(source, file);

    if (kind == "music") {
        EXPECT_EQ(resource::musicRefusal(file), expectedReason(GetParam().reason));
        return;
    }
    ::testing::internal::CaptureStderr();
    if (kind == "textures")
        AssetManager::addTextures(dir.path());
    else if (kind == "sounds")
        AssetManager::addSounds(dir.path());
    else
        AssetManager::addFonts(dir.path());
    const std::string messages = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(messages, "korvandi: skipping " + file.string() + ": " + expectedReason(GetParam().reason) + "\n");
    const std::string key = filenameNoExtension(file);
    if (kind == "textures") {
        EXPECT_EQ(AssetManager::getTexture(key).getSize(), sf::Vector2u(0, 0));
    } else if (kind == "sounds") {
        EXPECT_EQ(AssetManager::getSounds(key).getSampleCount(), 0u);
    } else {
        EXPECT_EQ(AssetManager::getFonts(key).getInfo().family, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Found, ReproducerCase, ::testing::ValuesIn(reproducers), [](const auto& info) {
    std::string name = fs::path(info.param.file).replace_extension().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
});

TEST(Reproducers, EveryCommittedFileHasItsCase)
{
    std::set<std::string> listed;
    for (const Reproducer& reproducer : reproducers)
        listed.insert(reproducer.file);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(regressions)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(listed.count(fs::relative(entry.path(), regressions).generic_string()), 1u) << entry.path();
        }
    }
}

// The one valid seed the gate refuses by design: progressive JPEG as a kind.
const std::string refusedKind = "seed-progressive.jpg";

// The valid seeds of one corpus and the game's own files of one folder.
std::vector<fs::path> validFiles(const std::string& corpus, const fs::path& gameFolder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpora / corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("seed-", 0) == 0 && name != refusedKind)
            files.push_back(entry.path());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(gameResources / gameFolder))
        files.push_back(entry.path());
    return files;
}

TEST_F(StoreCase, ValidImagesPassTheGateAndKeepTheirPixels)
{
    for (const fs::path& file : validFiles("texture", "textures")) {
        SCOPED_TRACE(file);
        sf::Image direct;
        ASSERT_TRUE(direct.loadFromFile(file.string()));
        ::testing::internal::CaptureStderr();
        AssetManager::addTextures(file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const sf::Image stored = AssetManager::getTexture(filenameNoExtension(file)).copyToImage();
        ASSERT_EQ(stored.getSize(), direct.getSize());
        const std::size_t bytes = 4u * direct.getSize().x * direct.getSize().y;
        EXPECT_TRUE(std::equal(direct.getPixelsPtr(), direct.getPixelsPtr() + bytes, stored.getPixelsPtr()));
    }
}

TEST(ValidImages, ProgressiveJpegIsRefusedAsAKind)
{
    EXPECT_EQ(resource::textureRefusal(corpora / "texture" / refusedKind, 16384),
              "progressive JPEG: SFML's decoder stops the game on a damaged one");
}

TEST_F(StoreCase, ValidSoundsPassTheGateAndKeepTheirSamples)
{
    for (const fs::path& file : validFiles("sound", fs::path("audio") / "sounds")) {
        SCOPED_TRACE(file);
        sf::InputSoundFile direct;
        ASSERT_TRUE(direct.openFromFile(file.string()));
        std::vector<sf::Int16> samples(direct.getSampleCount());
        ASSERT_EQ(direct.read(samples.data(), samples.size()), samples.size());
        ::testing::internal::CaptureStderr();
        AssetManager::addSounds(file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const sf::SoundBuffer& stored = AssetManager::getSounds(filenameNoExtension(file));
        ASSERT_EQ(stored.getSampleCount(), samples.size());
        EXPECT_EQ(stored.getChannelCount(), direct.getChannelCount());
        EXPECT_EQ(stored.getSampleRate(), direct.getSampleRate());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), stored.getSamples()));
        EXPECT_EQ(resource::musicRefusal(file), "");
    }
}

TEST(GameResources, PassEveryGate)
{
    const unsigned largest = sf::Texture::getMaximumSize();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(gameResources)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path());
        EXPECT_EQ(resource::textureRefusal(entry.path(), largest), "");
        EXPECT_EQ(resource::soundRefusal(entry.path()), "");
        EXPECT_EQ(resource::musicRefusal(entry.path()), "");
        EXPECT_EQ(resource::fontRefusal(entry.path()), "");
    }
}

} // namespace
