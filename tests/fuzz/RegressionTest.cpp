// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every input the fuzzing campaign found to fault SFML's decoders, each
// dropped alone into a resource directory of the real asset store: the
// store must print its one skip line and keep the empty asset, or load it.
// The music's go to the level's stream. Every valid seed and every file of
// the game's own res/ still loads the same pixels or samples SFML decodes
// from it directly, and every file of the committed corpora ends in one
// line or a silent load.
#include "AssetManager.h"
#include "LevelAssets.h"
#include "PixelDifference.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "game/MusicStream.h"
#include "shared/DecoderProtocol.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path regressions = KORVANDI_FUZZ_REGRESSIONS;
const fs::path corpora = KORVANDI_FUZZ_CORPORA;
const fs::path gameResources = KORVANDI_RESOURCES;

struct Reproducer {
    // Under tests/fuzz/regressions: the kind's folder, then the file.
    const char* file;
    // What the gate says, as the skip line ends. Empty: the file loads.
    const char* reason;
};

const std::string formatLimit = "; the game plays 1, 2, 4, 6, 7 or 8 channels at up to 384000 Hz";

const std::vector<Reproducer> reproducers = {
    {"textures/psd-claims-327688x251.psd", "Photoshop (PSD) image; the game reads PNG and JPEG images"},
    {"textures/psd-claims-8x16711686.psd", "Photoshop (PSD) image; the game reads PNG and JPEG images"},
    {"textures/png-data-runs-out.png", "PNG image: IDAT: CRC error"},
    {"textures/png-chunk-claims-4gib.png", "PNG image: IHDR: CRC error"},
    {"textures/jpeg-huffman-543-codes.jpg", "JPEG image: Corrupt JPEG data: 37 extraneous bytes before marker 0xc0"},
    {"textures/jpeg-dc-49-bits.jpg", "JPEG image: Bogus Huffman table definition"},
    {"textures/jpeg-progressive-bad-dc-code.jpg", "JPEG image: Corrupt JPEG data: bad Huffman code"},
    {"textures/jpeg-fill-before-start-271-codes.jpg", "unknown format; the game reads PNG and JPEG images"},
    {"textures/jpeg-app0-runs-past-end.jpg", "JPEG image: Premature end of JPEG file"},
    {"textures/jpeg-huffman-counts-past-end.jpg",
     "JPEG image: Corrupt JPEG data: 6 extraneous bytes before marker 0xc4"},
    {"textures/jpeg-length-past-end.jpg", "JPEG image: Corrupt JPEG data: 31 extraneous bytes before marker 0xe0"},
    {"textures/jpeg-scan-uses-undefined-table.jpg", "JPEG image: Huffman table 0x03 was not defined"},
    // libsndfile reads what SFML could not: a WAVE header claiming 2 GiB
    // of data over 4 bytes gives those 4, a FLAC claiming twice what it
    // holds gives what it holds.
    {"sounds/flac-claims-93-gb.flac", "sound of 2 channels at 419415 Hz"},
    {"sounds/flac-claims-223-gb.flac", "FLAC sound: File contains data in an unimplemented format."},
    {"sounds/flac-claims-671-mb.flac",
     "sound claims 671088640 bytes of samples, more than a file of 136 bytes can hold"},
    {"sounds/wav-no-samples.wav", "sound holds no samples"},
    {"sounds/ogg-no-samples.ogg", "sound holds no samples"},
    {"sounds/flac-no-streaminfo.flac", "FLAC sound: File contains data in an unimplemented format."},
    {"sounds/flac-claims-twice-its-samples.flac", ""},
    {"sounds/wav-data-claims-2gib.wav", ""},
    {"sounds/wav-rate-1ghz.wav", "sound of 2 channels at 1000000000 Hz"},
    // Found on libsndfile: its MATLAB 4 reader's size products overflow
    // (the game no longer hands it MATLAB files), and a WAVE LIST chunk's
    // sizes wrap its count, and it loops for ever.
    {"sounds/mat4-claims-overflow.mat", "unknown format; the game reads WAV, W64, RF64, AIFF, AU, CAF, FLAC, Ogg "
                                        "Vorbis, Opus and MP3 sounds"},
    {"sounds/wav-list-size-wraps.wav", "{late sound}"},
    {"fonts/otf-glyphs-250-em.otf", "glyph of ' ' is 7314 x 1875 pixels at 30 px (at most 111)"},
    {"music/wav-rate-1ghz.wav", "sound of 2 channels at 1000000000 Hz"},
    {"music/wav-list-size-wraps.wav", "{late track}"},
};

std::string expectedReason(std::string reason)
{
    if (reason.rfind("sound of ", 0) == 0)
        reason += formatLimit;
    // The deadlines are the sanitizer build's own.
    if (reason == "{late sound}")
        return decoding::lateReason(decoding::Task::Sound);
    if (reason == "{late track}")
        return decoding::lateReason(decoding::Task::OpenTrack);
    return reason;
}

// The level's stream, its chunks taken as its thread would take them.
class TrackReader : public MusicStream {
public:
    // Up to `chunks` one-second chunks, or the whole track; looping back
    // to the start once it ends, as a looping stream does, when asked to.
    std::vector<sf::Int16> samples(std::size_t chunks = SIZE_MAX)
    {
        std::vector<sf::Int16> all;
        Chunk chunk{};
        for (bool more = true; more && chunks-- > 0;) {
            more = onGetData(chunk);
            all.insert(all.end(), chunk.samples, chunk.samples + chunk.sampleCount);
        }
        return all;
    }
    void rewind() { onSeek(sf::Time::Zero); }
};

// Each case starts and ends with empty tables.
class StoreCase : public ::testing::Test {
protected:
    void SetUp() override { emptyAssetStore(); }
    void TearDown() override { emptyAssetStore(); }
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
        MusicStream music;
        EXPECT_EQ(music.open(file), expectedReason(GetParam().reason));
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

    const std::string reason = expectedReason(GetParam().reason);
    EXPECT_EQ(messages, reason.empty() ? "" : "korvandi: skipping " + file.string() + ": " + reason + "\n");
    const std::string key = filenameNoExtension(file);
    if (kind == "textures") {
        EXPECT_EQ(AssetManager::getTexture(key).getSize(), sf::Vector2u(0, 0));
    } else if (kind == "sounds") {
        EXPECT_EQ(AssetManager::getSounds(key).getSampleCount() > 0, reason.empty());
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

// The valid seeds of one corpus and the game's own files of one folder.
std::vector<fs::path> validFiles(const std::string& corpus, const fs::path& gameFolder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpora / corpus)) {
        if (entry.path().filename().string().rfind("seed-", 0) == 0)
            files.push_back(entry.path());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(gameResources / gameFolder))
        files.push_back(entry.path());
    return files;
}

// What one addTextures call with the path says on stderr.
std::string texturesAddedSaying(const fs::path& path)
{
    ::testing::internal::CaptureStderr();
    AssetManager::addTextures(path);
    return ::testing::internal::GetCapturedStderr();
}

// The formats SFML read and the game no longer does, as the seeds' names
// give them, with what the store says of each.
const std::map<std::string, std::string> formatsSkipped = {
    {".bmp", "BMP image"},
    {".gif", "GIF image"},
    {".hdr", "Radiance HDR image"},
    {".pic", "Softimage PIC image"},
    {".psd", "Photoshop (PSD) image"},
    // TGA has no signature to name it by.
    {".tga", "unknown format"},
};

// PNGs load with SFML's pixels byte for byte; JPEGs as closely as two
// correct decoders agree (the decoder's own tests give the figures).
TEST_F(StoreCase, ValidImagesLoadWithSfmlsPixels)
{
    for (const fs::path& file : validFiles("texture", "textures")) {
        if (formatsSkipped.count(file.extension().string()) != 0)
            continue;
        SCOPED_TRACE(file);
        sf::Image direct;
        ASSERT_TRUE(direct.loadFromFile(file.string()));
        EXPECT_EQ(texturesAddedSaying(file), "");
        const sf::Image stored = AssetManager::getTexture(filenameNoExtension(file)).copyToImage();
        ASSERT_EQ(stored.getSize(), direct.getSize());
        const std::size_t bytes = 4u * direct.getSize().x * direct.getSize().y;
        const PixelDifference difference = rgbaDifference(direct.getPixelsPtr(), stored.getPixelsPtr(), bytes);
        if (file.extension() == ".png") {
            EXPECT_TRUE(std::equal(direct.getPixelsPtr(), direct.getPixelsPtr() + bytes, stored.getPixelsPtr()))
                << difference;
        } else {
            EXPECT_TRUE(difference.alphaEqual);
            EXPECT_LE(difference.largest, 8u) << difference;
        }
    }
}

TEST_F(StoreCase, SeedsOfOtherFormatsAreSkippedNamingTheirFormat)
{
    for (const fs::path& file : validFiles("texture", "textures")) {
        const auto format = formatsSkipped.find(file.extension().string());
        if (format == formatsSkipped.end())
            continue;
        EXPECT_EQ(texturesAddedSaying(file), "korvandi: skipping " + file.string() + ": " + format->second +
                                                 "; the game reads PNG and JPEG images\n");
        EXPECT_EQ(AssetManager::getTexture(filenameNoExtension(file)).getSize(), sf::Vector2u(0, 0));
    }
}

// Whatever the fuzzers kept, and every input of the gate's, taken as a
// texture: one skip line or a silent load, and never seconds.
TEST_F(StoreCase, EveryCorpusFileEndsInOneSkipLineOrALoad)
{
    // SFML makes its shared GL context with the first texture alive and
    // drops it with the last; one held here spares a context per file.
    const sf::Texture holdsTheContext;
    using Clock = std::chrono::steady_clock;
    Clock::duration slowest{};
    fs::path slowestFile;
    for (const char* corpus : {"texture", "gate"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpora / corpus)) {
            const fs::path& file = entry.path();
            SCOPED_TRACE(file);
            const Clock::time_point start = Clock::now();
            const std::string said = texturesAddedSaying(file);
            if (Clock::now() - start > slowest) {
                slowest = Clock::now() - start;
                slowestFile = file;
            }
            if (AssetManager::getTexture(filenameNoExtension(file)).getSize() == sf::Vector2u(0, 0)) {
                EXPECT_EQ(said.rfind("korvandi: skipping " + file.string() + ": ", 0), 0u) << said;
                EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            } else {
                EXPECT_EQ(said, "");
            }
            AssetManager::textures.clear();
        }
    }
    // A guard against hangs, generous for the sanitizer build on a busy
    // machine: a file takes milliseconds.
    EXPECT_LT(slowest, std::chrono::seconds(3)) << slowestFile;
}

struct SfmlSound {
    std::vector<sf::Int16> samples;
    unsigned channels = 0;
    unsigned rate = 0;
};

// SFML's own decode of a sound it reads, or nothing.
std::optional<SfmlSound> sfmlDecode(const fs::path& file)
{
    sf::InputSoundFile direct;
    if (!direct.openFromFile(file.string()))
        return std::nullopt;
    SfmlSound sound{std::vector<sf::Int16>(direct.getSampleCount()), direct.getChannelCount(), direct.getSampleRate()};
    if (direct.read(sound.samples.data(), sound.samples.size()) != sound.samples.size())
        return std::nullopt;
    return sound;
}

// Where two decodes part, in words, or the empty string.
std::string difference(const std::vector<sf::Int16>& ours, const std::vector<sf::Int16>& sfml)
{
    const auto [at, _] = std::mismatch(ours.begin(), ours.end(), sfml.begin(), sfml.end());
    if (ours.size() == sfml.size() && at == ours.end())
        return "";
    return std::to_string(ours.size()) + " samples against SFML's " + std::to_string(sfml.size()) +
           ", the first different at " + std::to_string(at - ours.begin());
}

// Through the store and through the level's stream, from the first
// sample and again after a loop.
TEST_F(StoreCase, ValidSoundsKeepTheSamplesSfmlDecodes)
{
    std::vector<fs::path> files = validFiles("sound", fs::path("audio") / "sounds");
    files.push_back(gameResources / "audio" / "music" / "level1.wav");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file);
        const std::optional<SfmlSound> direct = sfmlDecode(file);
        ASSERT_TRUE(direct);
        ::testing::internal::CaptureStderr();
        AssetManager::addSounds(file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const sf::SoundBuffer& stored = AssetManager::getSounds(filenameNoExtension(file));
        EXPECT_EQ(stored.getChannelCount(), direct->channels);
        EXPECT_EQ(stored.getSampleRate(), direct->rate);
        EXPECT_EQ(difference(std::vector<sf::Int16>(stored.getSamples(), stored.getSamples() + stored.getSampleCount()),
                             direct->samples),
                  "");

        TrackReader music;
        ASSERT_EQ(music.open(file), "");
        EXPECT_EQ(music.getChannelCount(), direct->channels);
        EXPECT_EQ(music.getSampleRate(), direct->rate);
        EXPECT_EQ(difference(music.samples(), direct->samples), "");
        music.rewind();
        EXPECT_EQ(difference(music.samples(), direct->samples), "");
    }
}

// libmpg123, which libsndfile decodes MPEG with, writes notes of its own
// about damaged MPEG data, and libsndfile gives no way to quiet it: a
// damaged JPEG starting with a fill byte looks like MPEG layer I.
bool mpg123Note(const std::string& line)
{
    return line.rfind("Note: ", 0) == 0 || line.rfind("[src/libmpg123/", 0) == 0;
}

std::vector<std::string> linesBesideMpg123s(const std::string& text)
{
    std::vector<std::string> lines = linesOf(text);
    lines.erase(std::remove_if(lines.begin(), lines.end(), mpg123Note), lines.end());
    return lines;
}

using Clock = std::chrono::steady_clock;

// Dropped among the sounds or as the track, any file ends quickly, in one
// line or none.
constexpr auto quickly = std::chrono::seconds(2);

TEST_F(StoreCase, EveryCorpusFileLoadsOrIsSkippedInOneLine)
{
    std::vector<fs::path> files;
    for (const char* corpus : {"sound", "music", "gate"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpora / corpus))
            files.push_back(entry.path());
    }
    ASSERT_GT(files.size(), 500u);
    // Else the sound device would close and open again for every file.
    const sf::SoundBuffer keepsTheDeviceOpen;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file);
        const Clock::time_point start = Clock::now();
        ::testing::internal::CaptureStderr();
        AssetManager::addSounds(file);
        const std::vector<std::string> lines = linesBesideMpg123s(::testing::internal::GetCapturedStderr());
        const bool loaded = AssetManager::getSounds(filenameNoExtension(file)).getSampleCount() > 0;
        ASSERT_EQ(lines.size(), loaded ? 0u : 1u) << ::testing::PrintToString(lines);
        if (!loaded) {
            EXPECT_EQ(lines[0].rfind("korvandi: skipping " + file.string() + ": ", 0), 0u) << lines[0];
        }
        AssetManager::sounds.clear();

        ::testing::internal::CaptureStderr();
        {
            TrackReader music;
            const std::string reason = music.open(file);
            EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
            if (reason.empty())
                music.samples(3);
        }
        EXPECT_EQ(linesBesideMpg123s(::testing::internal::GetCapturedStderr()), std::vector<std::string>{});
        EXPECT_LT(Clock::now() - start, quickly);
    }
}

} // namespace
