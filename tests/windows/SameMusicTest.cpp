// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Windows build under Wine and the Linux build play the same track,
// each recorded through OpenAL Soft's wave-file driver: the Windows build's
// OpenAL32.dll must play it as the Linux build does, with the same loop
// and the same tones.

#include "GameSession.h"
#include "Screenshot.h"
#include "Sound.h"
#include "Waiting.h"
#include "WavFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace e2e {
namespace {

constexpr unsigned rate = 44100;
constexpr double pi = 3.14159265358979323846;
constexpr double loopLength = 0.6;

// Three tones of their own lengths and pitches in a loop of 0.6 s.
std::vector<std::int16_t> track()
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(loopLength * rate), 0);
    auto tone = [&](double from, double length, double frequency) {
        for (auto i = static_cast<std::size_t>(from * rate); i < static_cast<std::size_t>((from + length) * rate); ++i)
            samples[i] = static_cast<std::int16_t>(16000 * std::sin(2 * pi * frequency * i / rate));
    };
    tone(0.0, 0.120, 330);
    tone(0.220, 0.060, 550);
    tone(0.380, 0.090, 990);
    return samples;
}

// The bursts of one pass of the loop and the first tone of the next, from
// the first whole 120 ms tone on; a burst after them shows the last whole.
std::vector<Burst> onePass(const std::vector<Burst>& found)
{
    for (std::size_t i = 1; i + 4 < found.size(); ++i) {
        if (std::abs(found[i].length - 0.120) <= 0.015)
            return {found.begin() + static_cast<std::ptrdiff_t>(i), found.begin() + static_cast<std::ptrdiff_t>(i) + 4};
    }
    return {};
}

std::string describe(const std::vector<Burst>& found)
{
    std::ostringstream out;
    for (const Burst& b : found)
        out << "[" << b.start << " s, " << b.length * 1000 << " ms, " << b.frequency << " Hz] ";
    return out.str();
}

using SameMusicTest = RecordedLevelTest;

TEST_F(SameMusicTest, TheWindowsBuildUnderWinePlaysTheTrackAsTheLinuxBuildDoes)
{
    writeFixture();
    tree().writeMusic(wavBytes(track(), rate));

    std::vector<Burst> passes[2];
    const char* builds[2] = {"Linux", "Windows"};
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(builds[build]);
        const fs::path file = tree().workDir() / (std::string(builds[build]) + ".wav");
        GameOptions options = waveDriver(file);
        if (build == 1) {
            options.executable = KORVANDI_WINDOWS_GAME;
            options.windowTimeout = Ms(60000);
        }
        startGame(options);
        // Under Wine the track starts later, once the decoders have started
        // as Wine's processes: seconds later on a busy machine.
        const auto sound = recordUntil(file, "a whole pass of the loop and the tone after it",
                                       [](const Recording& sofar) { return !onePass(bursts(sofar, 0.05f)).empty(); });
        ASSERT_TRUE(sound);
        ASSERT_GT(peakOf(*sound), 0.2f) << "the recording is silent";
        const std::vector<Burst> found = bursts(*sound, 0.05f);
        passes[build] = onePass(found);
        ASSERT_EQ(passes[build].size(), 4u) << "no whole pass and the next tone: " << describe(found);
    }

    // Tone by tone: the same length and pitch, and the same place in the
    // loop; the fourth burst begins the next pass.
    const std::vector<Burst>& onLinux = passes[0];
    const std::vector<Burst>& onWindows = passes[1];
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        EXPECT_NEAR(onWindows[i].length, onLinux[i].length, 0.010);
        EXPECT_NEAR(onWindows[i].frequency, onLinux[i].frequency, onLinux[i].frequency * 0.02);
        EXPECT_NEAR(onWindows[i].start - onWindows[0].start, onLinux[i].start - onLinux[0].start, 0.010);
    }
    EXPECT_NEAR(onWindows[3].start - onWindows[0].start, loopLength, 0.010)
        << "Linux: " << describe(onLinux) << "Windows: " << describe(onWindows);
}

} // namespace
} // namespace e2e
