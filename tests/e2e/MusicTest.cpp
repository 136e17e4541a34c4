// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The level's music, recorded through OpenAL Soft's wave-file driver.

#include "Level.h"

#include <cmath>
#include <sstream>

namespace e2e {
namespace {

constexpr unsigned rate = 44100;
constexpr double pi = 3.14159265358979323846;

// Half a second that can't be mistaken for anything else: a 100 ms tone,
// a pause, a 50 ms tone an octave up, a longer pause.
std::vector<std::int16_t> pattern()
{
    std::vector<std::int16_t> samples(rate / 2, 0);
    auto tone = [&](double from, double length, double frequency) {
        for (auto i = static_cast<std::size_t>(from * rate); i < static_cast<std::size_t>((from + length) * rate); ++i)
            samples[i] = static_cast<std::int16_t>(16000 * std::sin(2 * pi * frequency * i / rate));
    };
    tone(0.0, 0.100, 440);
    tone(0.250, 0.050, 880);
    return samples;
}

struct Burst {
    double start, length; // seconds
};

// Runs of 5 ms windows whose peak exceeds `threshold`.
std::vector<Burst> bursts(const Recording& recording, float threshold)
{
    const std::size_t window = recording.rate / 200;
    std::vector<Burst> found;
    bool inside = false;
    for (std::size_t at = 0; at + window <= recording.samples.size(); at += window) {
        float peak = 0;
        for (std::size_t i = at; i < at + window; ++i)
            peak = std::max(peak, std::abs(recording.samples[i]));
        const double time = static_cast<double>(at) / recording.rate;
        if (peak > threshold && !inside)
            found.push_back({time, 0});
        if (peak > threshold)
            found.back().length = time + 0.005 - found.back().start;
        inside = peak > threshold;
    }
    return found;
}

float peakOf(const Recording& recording)
{
    float peak = 0;
    for (float sample : recording.samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

class MusicTest : public LevelTest {
protected:
    fs::path recording() { return tree().workDir() / "recording.wav"; }

    // OpenAL Soft writes the mix into a WAV file in real time.
    GameOptions waveDriver()
    {
        const fs::path conf = tree().workDir() / "alsoft.conf";
        writeFile(conf, "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 44100\n"
                        "dither = false\n\n[wave]\nfile = " +
                            recording().string() + "\n");
        GameOptions options;
        options.environment = {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", conf.string()}};
        return options;
    }

    // Lets the game play until the recording holds `seconds` of sound, then
    // ends it with Escape and reads the file.
    std::optional<Recording> record(double seconds)
    {
        const auto bytes = static_cast<std::uintmax_t>(seconds * rate * 2) + 44;
        const bool long_enough = waitUntil(
            [&] {
                std::error_code ignored;
                return fs::file_size(recording(), ignored) >= bytes && !ignored;
            },
            patience, Ms(20));
        EXPECT_TRUE(long_enough) << "the recording never reached " << seconds << " s";
        const auto status = game().quitWithEscape(Ms(2000));
        EXPECT_TRUE(status && status->exited && status->code == 0)
            << (status ? status->describe() : "still running after Escape");
        std::string error;
        const auto read = readWav(recording(), &error);
        EXPECT_TRUE(read) << error;
        return read;
    }
};

TEST_F(MusicTest, LevelTrackPlaysInALoop)
{
    writeFixture();
    tree().writeMusic(wavBytes(pattern(), rate));
    startGame(waveDriver());
    const auto sound = record(1.8);
    ASSERT_TRUE(sound);
    ASSERT_GT(peakOf(*sound), 0.2f) << "the recording is silent";

    // Every pass of the track shows the long tone and then the short one,
    // the long ones half a second apart.
    const std::vector<Burst> found = bursts(*sound, 0.05f);
    std::ostringstream seen;
    for (const Burst& b : found)
        seen << "[" << b.start << " s, " << b.length * 1000 << " ms] ";
    std::vector<double> longStarts;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const bool isLong = std::abs(found[i].length - 0.100) <= 0.015;
        const bool isShort = std::abs(found[i].length - 0.050) <= 0.015;
        // The recording may begin or end in the middle of a tone.
        const bool edge = i == 0 || i + 1 == found.size();
        EXPECT_TRUE(isLong || isShort || edge) << "odd burst " << i << ": " << seen.str();
        if (isLong) {
            longStarts.push_back(found[i].start);
            if (i + 1 < found.size()) {
                EXPECT_NEAR(found[i + 1].start - found[i].start, 0.250, 0.015) << seen.str();
            }
        }
    }
    ASSERT_GE(longStarts.size(), 3u) << "the track did not come round twice: " << seen.str();
    for (std::size_t i = 1; i < longStarts.size(); ++i)
        EXPECT_NEAR(longStarts[i] - longStarts[i - 1], 0.5, 0.015) << seen.str();
}

TEST_F(MusicTest, WithoutTheTrackTheGameStillStartsAndRunsSilently)
{
    writeFixture();
    ASSERT_FALSE(fs::exists(tree().music() / "level1.wav"));
    startGame(waveDriver());
    // It plays: the hero falls to the ground as usual.
    ASSERT_TRUE(waitForLanding().valid());
    const auto sound = record(0.5);
    ASSERT_TRUE(sound);
    EXPECT_GE(sound->seconds(), 0.5);
    EXPECT_LT(peakOf(*sound), 0.001f) << "sound without a track";
}

} // namespace
} // namespace e2e
