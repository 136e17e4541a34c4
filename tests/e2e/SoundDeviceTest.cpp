// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game on a machine with no sound device: this one has no sound card,
// and without ALSOFT_DRIVERS choosing its null driver OpenAL Soft finds
// nothing to open.

#include "ChildProcess.h"
#include "GameSession.h"
#include "Level.h"
#include "TestFiles.h"
#include "Waiting.h"
#include "WavFiles.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {
namespace {

class NoSoundDevice : public LevelTest {};

TEST_F(NoSoundDevice, TheGameSaysSoOnceAndPlaysSilently)
{
    if (fs::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has sound devices (/dev/snd)";
    writeFixture();
    tree().writeMusic(wavBytes(std::vector<std::int16_t>(22050, 1000), 22050));
    tree().writeSound("thud", wavBytes(std::vector<std::int16_t>(2205, 1000), 22050));
    GameOptions options;
    options.environment = {{"ALSOFT_DRIVERS", ""}};
    // Fails the test unless a frame after the first step shows.
    startGame(options);
    ASSERT_TRUE(waitForLanding().valid());
    const auto status = game().quitWithEscape(Ms(2000));
    ASSERT_TRUE(status) << "still running 2 s after Escape";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();

    // The game's line alone: neither OpenAL Soft nor ALSA says what it
    // could not open, SFML says nothing, and no thread goes on failing.
    // SFML's line on vertical sync is Xvfb's, whose GL has none. Through
    // Wine, ALSA's lines are Wine's own sound driver's, printed by Wine
    // before the game asks for a device.
    const char* other = std::getenv("KORVANDI_GAME");
    const bool throughWine = other != nullptr && *other != '\0';
    const std::string errors = game().stderrText();
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(errors)) {
        if (line != "Setting vertical sync not supported" && !(throughWine && line.rfind("ALSA lib ", 0) == 0))
            lines.push_back(line);
    }
    EXPECT_EQ(lines,
              std::vector<std::string>{"korvandi: playing without sound: the default sound device cannot be opened"})
        << errors;
}

} // namespace
} // namespace e2e
