// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Sounds written by libsndfile itself, in every kind the game reads, and
// damaged or oversized ones, decoded as the asset store decodes them.

#include "worker/decoders/SoundDecoder.h"
#include "SoundFiles.h"
#include "TestFiles.h"
#include "shared/ResourceLimits.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int rate = 48000;
constexpr std::size_t frames = 4800;
// Frames written at a time.
constexpr std::size_t framesAtATime = 4096;

using Bytes = std::vector<unsigned char>;

// A 440 Hz tone at half scale, the second channel a quarter turn later, as
// 32-bit integers whose low bits are noise: each integer format keeps as
// many of them as it has.
std::vector<int> integerTone(int channels)
{
    std::vector<int> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double turn = 2 * pi * 440 * static_cast<double>(i / channels) / rate + (i % channels) * pi / 2;
        samples[i] = static_cast<int>(std::sin(turn) * (1 << 30)) + static_cast<int>(i * 7919 % 65536);
    }
    return samples;
}

struct IntegerKind {
    const char* name;
    int format;
    // The bits the file keeps of each sample.
    int bits;
};

void PrintTo(const IntegerKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class IntegerSound : public ::testing::TestWithParam<IntegerKind> {};

// SFML's own readers drop the low bits of a wider sample: so does the game.
TEST_P(IntegerSound, DecodesToItsTopSixteenBits)
{
    const std::vector<int> tone = integerTone(2);
    const Bytes file =
        writtenSound(GetParam().format, 2, rate, [&](SNDFILE* out) { sf_writef_int(out, tone.data(), frames); });

    const resource::DecodedSound sound = resource::decodeSound(file);
    ASSERT_EQ(sound.refusal, "");
    EXPECT_EQ(sound.channelCount, 2u);
    EXPECT_EQ(sound.sampleRate, unsigned{rate});
    std::vector<std::int16_t> expected(tone.size());
    const int lost = 32 - std::min(GetParam().bits, 16);
    std::transform(tone.begin(), tone.end(), expected.begin(),
                   [&](int value) { return static_cast<std::int16_t>((value >> lost) * (1 << (lost - 16))); });
    EXPECT_EQ(sound.samples, expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntegerSound,
                         ::testing::Values(IntegerKind{"WavPcm8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8},
                                           IntegerKind{"WavPcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},
                                           IntegerKind{"WavPcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24},
                                           IntegerKind{"WavPcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32},
                                           IntegerKind{"Flac8", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 8},
                                           IntegerKind{"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16},
                                           IntegerKind{"Flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

// A float sample is rounded to the nearest 16-bit value, and whatever lies
// beyond full scale is clipped to it, never wrapped round.
TEST(FloatSound, IsRoundedAndClippedToFullScale)
{
    const std::vector<float> values = {0.0f,  0.5f, -0.5f, 1.0f / 65536, -3.0f / 65536, 0.99999f,     1.0f,
                                       -1.0f, 1.5f, -2.0f, 1e30f,        -1e30f,        std::nanf("")};
    const std::vector<std::int16_t> expected = {0,      16384, -16384, 0,     -2,     32767, 32767,
                                                -32768, 32767, -32768, 32767, -32768, 0};
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_DOUBLE}) {
        SCOPED_TRACE(format);
        const Bytes file = writtenSound(format, 1, rate, [&](SNDFILE* out) {
            // As written, with no clipping on the way in.
            sf_command(out, SFC_SET_CLIPPING, nullptr, SF_FALSE);
            sf_writef_float(out, values.data(), static_cast<sf_count_t>(values.size()));
        });
        const resource::DecodedSound sound = resource::decodeSound(file);
        ASSERT_EQ(sound.refusal, "");
        EXPECT_EQ(sound.samples, expected);
    }
}

// A tone that reaches full scale: lossy codecs overshoot it.
std::vector<float> floatTone(double amplitude)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * pi * 440 * static_cast<double>(i) / rate));
    return samples;
}

struct LossyKind {
    const char* name;
    int format;
};

void PrintTo(const LossyKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class LossySound : public ::testing::TestWithParam<LossyKind> {};

// Close to the tone written, sample for sample, and clipped where the codec
// overshoots full scale: a wrapped sample would be a loud click.
TEST_P(LossySound, SoundsLikeTheToneWritten)
{
    const std::vector<float> tone = floatTone(1.0);
    const Bytes file = writtenSound(GetParam().format, 1, rate, [&](SNDFILE* out) {
        sf_writef_float(out, tone.data(), static_cast<sf_count_t>(tone.size()));
    });

    const resource::DecodedSound sound = resource::decodeSound(file);
    ASSERT_EQ(sound.refusal, "");
    EXPECT_EQ(sound.channelCount, 1u);
    EXPECT_EQ(sound.sampleRate, unsigned{rate});
    ASSERT_GE(sound.samples.size(), frames);
    // The codec's delay, if the file leaves any before the tone.
    const std::size_t delay = sound.samples.size() - frames;
    double error = 0;
    double power = 0;
    double worst = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double off = sound.samples[i + delay] / 32768.0 - tone[i];
        error += off * off;
        power += std::pow(tone[i], 2);
        worst = std::max(worst, std::abs(off));
    }
    EXPECT_LT(std::sqrt(error / power), 0.05) << "delay " << delay;
    // Each of these codecs overshoots this tone by up to 43 %: a sample
    // wrapped round instead of clipped would be off by nearly 2.
    EXPECT_LT(worst, 0.5) << "delay " << delay;
    EXPECT_EQ(*std::max_element(sound.samples.begin(), sound.samples.end()), 32767);
    EXPECT_EQ(*std::min_element(sound.samples.begin(), sound.samples.end()), -32768);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LossySound,
                         ::testing::Values(LossyKind{"OggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                           LossyKind{"OggOpus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
                                           LossyKind{"Mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}),
                         [](const auto& info) { return std::string(info.param.name); });

Bytes wav(int channels, int sampleRate, std::size_t length)
{
    const std::vector<short> silence(length * static_cast<std::size_t>(channels));
    return writtenSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, sampleRate,
                        [&](SNDFILE* out) { sf_writef_short(out, silence.data(), static_cast<sf_count_t>(length)); });
}

Bytes flac()
{
    const std::vector<int> tone = integerTone(1);
    return writtenSound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, rate,
                        [&](SNDFILE* out) { sf_writef_int(out, tone.data(), frames); });
}

// The FLAC file with its STREAMINFO's 36-bit sample count replaced.
Bytes flacClaiming(std::uint64_t count)
{
    Bytes file = flac();
    // "fLaC", the block's header, its block and frame sizes; then 28 bits
    // of rate, channels and depth, and the count.
    const std::size_t at = 4 + 4 + 10;
    file[at + 3] = static_cast<unsigned char>((file[at + 3] & 0xF0) | (count >> 32 & 0x0F));
    for (int i = 0; i < 4; ++i)
        file[at + 4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(count >> (24 - 8 * i));
    return file;
}

// The FLAC file with its frames scrambled past the first.
Bytes damagedFlac()
{
    Bytes file = flac();
    for (std::size_t i = file.size() / 2; i < file.size(); i += 7)
        file[i] = static_cast<unsigned char>(file[i] * 31 + 17);
    return file;
}

Bytes text(const std::string& words)
{
    return Bytes(words.begin(), words.end());
}

// A file, and why it is refused: empty where it loads.
struct SoundCase {
    const char* name;
    std::function<Bytes()> file;
    std::string reason;
};

void PrintTo(const SoundCase& sound, std::ostream* out)
{
    *out << sound.name;
}

class RefusedSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(RefusedSound, GivesItsReasonInOneLineAndNoSamples)
{
    const resource::DecodedSound sound = resource::decodeSound(GetParam().file());
    EXPECT_EQ(sound.refusal, GetParam().reason);
    EXPECT_TRUE(sound.samples.empty());
}

const std::string formatLimit = " channels at up to 384000 Hz";
const std::string formatsRead = "; the game reads WAV, W64, RF64, AIFF, AU, CAF, FLAC, Ogg Vorbis, Opus and MP3 sounds";

// 4 KiB of MPEG frame headers.
Bytes mpegHeaders()
{
    return mpegFrameHeaders(1024);
}

// A WAVE file whose format chunk says MPEG layer III, behind a JUNK chunk
// of `junk` bytes, its data the same flood.
Bytes wavOfMpegHeaders(std::uint32_t junk = 2)
{
    Bytes body = text("WAVEJUNK");
    putLittleEndian(body, junk, 4);
    body.resize(body.size() + junk);
    const Bytes format = text("fmt ");
    body.insert(body.end(), format.begin(), format.end());
    putLittleEndian(body, 30, 4);
    for (const auto& [value, bytes] : std::vector<std::pair<std::uint32_t, int>>{{0x55, 2},
                                                                                 {2, 2},
                                                                                 {44100, 4},
                                                                                 {16000, 4},
                                                                                 {1, 2},
                                                                                 {0, 2},
                                                                                 {12, 2},
                                                                                 {1, 2},
                                                                                 {2, 4},
                                                                                 {417, 2},
                                                                                 {1, 2},
                                                                                 {1393, 2}})
        putLittleEndian(body, value, bytes);
    const Bytes data = text("data");
    body.insert(body.end(), data.begin(), data.end());
    const Bytes flood = mpegHeaders();
    putLittleEndian(body, static_cast<std::uint32_t>(flood.size()), 4);
    body.insert(body.end(), flood.begin(), flood.end());
    Bytes file = text("RIFF");
    putLittleEndian(file, static_cast<std::uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The first bytes of other formats, then anything.
Bytes startingWith(const std::string& head)
{
    Bytes file = text(head);
    file.resize(64, 0x11);
    return file;
}

const std::string noFrame = "MP3 sound: no MPEG audio frame found in it";

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedSound,
    ::testing::Values(
        SoundCase{"RateBeyondTheHighest", [] { return wav(1, 384001, 10); },
                  "sound of 1 channels at 384001 Hz; the game plays 1, 2, 4, 6, 7 or 8" + formatLimit},
        SoundCase{"NineChannels", [] { return wav(9, rate, 10); },
                  "sound of 9 channels at 48000 Hz; the game plays 1, 2, 4, 6, 7 or 8" + formatLimit},
        SoundCase{"ThreeChannels", [] { return wav(3, rate, 10); },
                  "sound of 3 channels at 48000 Hz; the game plays 1, 2, 4, 6, 7 or 8" + formatLimit},
        // libsndfile's words for what this file's open found.
        SoundCase{"NoChannels",
                  [] {
                      Bytes file = wav(1, rate, 10);
                      file[22] = 0;
                      return file;
                  },
                  "WAV sound: Channel count is zero."},
        SoundCase{"NoSamples", [] { return wav(1, rate, 0); }, "sound holds no samples"},
        SoundCase{"ClaimBeyondTheFile", [] { return flacClaiming(std::uint64_t{1} << 35); },
                  "sound claims 68719476736 bytes of samples, more than a file of " + std::to_string(flac().size()) +
                      " bytes can hold"},
        SoundCase{"DamagedData", damagedFlac, "FLAC sound: Error : flac decoder lost sync."},
        SoundCase{"NotASound", [] { return text("just some words\n"); }, "unknown format" + formatsRead},
        SoundCase{"Empty", [] { return Bytes{}; }, "empty file" + formatsRead},
        SoundCase{"CutOffInItsHeader", [] { return text(std::string("fLaC\0\0\0\x22", 8)); },
                  "FLAC sound cut off in its header"},
        SoundCase{"Midi", [] { return startingWith("MThd"); }, "MIDI sound" + formatsRead},
        SoundCase{"Bw64", [] { return startingWith(std::string("BW64\0\0\0\0WAVE", 12)); }, "BW64 sound" + formatsRead},
        SoundCase{"Adts", [] { return startingWith("\xFF\xF1\x50\x80"); }, "AAC sound" + formatsRead},
        // libsndfile hands whatever it cannot place to
        // libmpg123, which cannot be kept quiet through it.
        SoundCase{"MpegFrameHeaders", mpegHeaders, noFrame},
        SoundCase{"MatlabFile", [] { return startingWith("MATLAB 5.0"); }, "unknown format" + formatsRead},
        SoundCase{"WavOfMpegFrameHeaders", [] { return wavOfMpegHeaders(); },
                  "WAV sound holding MP3 audio; the game reads MP3 only as an MP3 file"},
        // Its format tag in the second 64 KiB read, its marker
        // in the first.
        SoundCase{"WavOfMpegFrameHeadersAcrossAReading", [] { return wavOfMpegHeaders(65520); },
                  "WAV sound holding MP3 audio; the game reads MP3 only as an MP3 file"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the decoders print of their own, while `work` runs.
std::string printedBy(const std::function<void()>& work)
{
    ::testing::internal::CaptureStderr();
    work();
    return ::testing::internal::GetCapturedStderr();
}

TEST(RefusedSound, PrintsNothingOfItsOwn)
{
    for (const auto& file : {mpegHeaders(), wavOfMpegHeaders(), damagedFlac()}) {
        EXPECT_EQ(printedBy([&] { resource::decodeSound(file); }), "");
        EXPECT_EQ(
            printedBy([&] { resource::openSound(std::make_unique<resource::MemoryBytes>(file))->read(nullptr, 0); }),
            "");
    }
}

TEST(SoundWithoutLength, IsDecodedToItsEnd)
{
    const Bytes file = flac();
    const resource::DecodedSound sound = resource::decodeSound(lengthLeftBlank(file));
    ASSERT_EQ(sound.refusal, "");
    EXPECT_EQ(sound.samples, resource::decodeSound(file).samples);
}

// An MP3 as lame writes it through libsndfile, a Xing header first, with
// one stray byte ahead of its fourth audio frame: every frame of this
// tone starts FF FB, its bitrate, C4.
Bytes mp3WithAStrayByte()
{
    const std::vector<float> tone = floatTone(0.5);
    Bytes file = writtenSound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, rate, [&](SNDFILE* out) {
        sf_writef_float(out, tone.data(), static_cast<sf_count_t>(tone.size()));
    });
    int seen = 0;
    for (std::size_t i = 0; i + 4 <= file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xFB && file[i + 3] == 0xC4 && ++seen == 5) {
            file.insert(file.begin() + static_cast<std::ptrdiff_t>(i), 0x00);
            return file;
        }
    }
    throw std::runtime_error("lame wrote fewer than five frames");
}

// libsndfile's own reading of it, through its libmpg123, prints a note
// on the stray byte: the game's prints nothing, and loses no sample.
TEST(Mp3Sound, WithAStrayByteLoadsWithoutAWord)
{
    const Bytes file = mp3WithAStrayByte();
    EXPECT_NE(printedBy([&] {
                  resource::MemoryBytes bytes(file);
                  SF_VIRTUAL_IO io{[](void* b) { return static_cast<resource::SoundBytes*>(b)->size(); },
                                   [](sf_count_t at, int whence, void* b) {
                                       return static_cast<resource::SoundBytes*>(b)->seek(at, whence);
                                   },
                                   [](void* into, sf_count_t count, void* b) {
                                       return static_cast<resource::SoundBytes*>(b)->read(into, count);
                                   },
                                   nullptr, [](void* b) { return static_cast<resource::SoundBytes*>(b)->tell(); }};
                  SF_INFO info{};
                  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &bytes);
                  std::vector<short> samples(frames);
                  sf_readf_short(sound, samples.data(), static_cast<sf_count_t>(frames));
                  sf_close(sound);
              }),
              "");
    resource::DecodedSound sound;
    EXPECT_EQ(printedBy([&] { sound = resource::decodeSound(file); }), "");
    EXPECT_EQ(sound.refusal, "");
    EXPECT_EQ(sound.samples.size(), frames);
}

// A tag ahead of a container is passed over, as libsndfile does.
TEST(TaggedSound, LoadsAsItsContainer)
{
    Bytes file = text(std::string("ID3\x04\0\0\0\0\0\x05", 10) + "12345");
    const Bytes inside = flac();
    file.insert(file.end(), inside.begin(), inside.end());
    const resource::DecodedSound sound = resource::decodeSound(file);
    EXPECT_EQ(sound.refusal, "");
    EXPECT_EQ(sound.samples, resource::decodeSound(inside).samples);
}

// The longest sound effect, mono: its frames at the edge, as a header
// claims them and as a sound without a length decodes to them.
const std::size_t longestMono = resource::mostSoundEffectBytes / 2;
const std::string tooLong = "sound is longer than a sound effect may be (24 MiB of samples)";

class LongestSoundEffect : public ::testing::TestWithParam<SoundCase> {};

TEST_P(LongestSoundEffect, IsHeldAndNoMore)
{
    const resource::DecodedSound sound = resource::decodeSound(GetParam().file());
    EXPECT_EQ(sound.refusal, GetParam().reason);
    EXPECT_EQ(sound.samples.empty(), !GetParam().reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Edges, LongestSoundEffect,
    ::testing::Values(
        SoundCase{"ClaimedAtTheLongest", [] { return flacClaiming(longestMono); }, ""},
        SoundCase{"DecodedToTheLongest", [] { return lengthLeftBlank(silentFlac(longestMono, 8000)); }, ""},
        SoundCase{"DecodedAFrameLonger", [] { return lengthLeftBlank(silentFlac(longestMono + 1, 8000)); }, tooLong},
        // Claimed a frame longer, by a file large enough to
        // hold the claim.
        SoundCase{"ClaimedAFrameLonger", [] { return silentFlac(longestMono + 1, 8000); }, tooLong}),
    [](const auto& info) { return std::string(info.param.name); });

// The music reads through a stream as it plays; a seek back starts the
// same samples again, whether or not the file tells its length.
TEST(SoundReader, ReadsAStreamAndSeeksBack)
{
    for (const Bytes& file : {flac(), lengthLeftBlank(flac())}) {
        const auto reader = resource::openSound(std::make_unique<resource::StreamBytes>(
            std::make_unique<std::istringstream>(std::string(file.begin(), file.end()))));
        ASSERT_EQ(reader->refusal(), "");
        std::vector<std::int16_t> first(frames);
        std::vector<std::int16_t> again(frames);
        EXPECT_EQ(reader->read(first.data(), frames), frames);
        EXPECT_EQ(reader->read(again.data(), 1), 0u);
        reader->seek(0);
        EXPECT_EQ(reader->read(again.data(), frames), frames);
        EXPECT_EQ(again, first);
        EXPECT_EQ(first, resource::decodeSound(file).samples);
    }
}

} // namespace
