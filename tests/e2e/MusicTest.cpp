// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The level's music, recorded through OpenAL Soft's wave-file driver.

#include "GameSession.h"
#include "ProcessUsage.h"
#include "Sound.h"
#include "TestFiles.h"
#include "WavFiles.h"
#include "shared/DecoderProtocol.h"

#include <signal.h>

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

class MusicTest : public RecordedLevelTest {
protected:
    fs::path recording() { return tree().workDir() / "recording.wav"; }
    GameOptions waveDriver() { return RecordedLevelTest::waveDriver(recording()); }
    std::optional<Recording> record(double seconds) { return RecordedLevelTest::record(recording(), seconds); }
};

class MusicTrackTest : public MusicTest, public ::testing::WithParamInterface<std::string> {};

// The same half second, looped, whatever file carries it.
TEST_P(MusicTrackTest, LevelTrackPlaysInALoop)
{
    writeFixture();
    const std::string kind = GetParam();
    tree().writeMusic(kind == "Wav"    ? wavBytes(pattern(), rate)
                      : kind == "Flac" ? flacBytes(pattern(), rate, FlacLength::Told)
                                       : flacBytes(pattern(), rate, FlacLength::LeftBlank));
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

// A FLAC written to a pipe does not tell its length: it streams and loops
// all the same.
INSTANTIATE_TEST_SUITE_P(Files, MusicTrackTest, ::testing::Values("Wav", "Flac", "StreamedFlac"),
                         [](const auto& info) { return info.param; });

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

// The track's decoder is the one process of ours that runs beside the
// game once the level plays: killed, the music stops with one line, and
// the level goes on until Escape.
TEST_F(MusicTest, KilledTrackDecoderStopsTheMusicAndTheLevelPlaysOn)
{
    writeFixture();
    tree().writeMusic(wavBytes(pattern(), rate));
    startGame(waveDriver());
    const std::vector<pid_t> workers = childrenOf(game().process().pid());
    ASSERT_EQ(workers.size(), 1u) << "processes of the game's beside it after the first frame";
    ASSERT_EQ(kill(workers[0], SIGKILL), 0);
    const auto ours = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : linesOf(game().stderrText())) {
            if (line.rfind("korvandi:", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    };
    waitUntil([&] { return !ours().empty(); }, patience, Ms(10));
    EXPECT_EQ(ours(), std::vector<std::string>{"korvandi: the music stopped: the decoder stopped on it (signal 9)"});
    EXPECT_TRUE(holdUntil({"Right"}, [&](const Screenshot& shot) { return worldX(shot).value_or(0) > 0; }).valid())
        << "the level stopped with the music";
    const auto status = game().quitWithEscape(patience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

} // namespace
} // namespace e2e
