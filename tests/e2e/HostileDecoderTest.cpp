// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real game beside a decoder that the player's files have taken over:
// a copy of the game whose korvandi-decoder is the tests' worker, which
// bends the protocol as each file's bytes tell it. The level plays, each
// such file costs its one line at most, the game and its workers keep to
// their memory, and no worker is left once the game is gone.

#include "Level.h"
#include "ProcessUsage.h"
#include "TestFiles.h"
#include "WavFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {
namespace {

// The game and its workers together, by their shares of resident memory.
constexpr long mostFamilyKiB = 512 * 1024;

// Processes whose program is `program`, read from /proc.
std::size_t running(const fs::path& program)
{
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        count += !error && exe == program ? 1 : 0;
    }
    return count;
}

class HostileDecoderTest : public LevelTest {};

TEST_F(HostileDecoderTest, EachFileCostsItsLineAndTheLevelPlays)
{
    // Through Wine the copy would be Linux's: the table of the worker's
    // ways is the unit tests' there.
    if (const char* other = std::getenv("KORVANDI_GAME"); other != nullptr && *other != '\0')
        GTEST_SKIP() << "the game runs through another program";
    TempDir bin;
    const fs::path game = bin.path() / "korvandi";
    fs::copy_file(KORVANDI_E2E_GAME, game);
    fs::permissions(game, fs::perms::owner_all);
    const fs::path probe = fs::canonical(KORVANDI_DECODER_PROBE);
    fs::create_symlink(probe, bin.path() / "korvandi-decoder");

    // Names the level does not use, so that the level's own files show it
    // plays; each asks for what the worker is told to do.
    const std::vector<std::string> ways = {
        "crash",      "huge-ask",    "wrapping-ask", "done-without-ask", "more-than-granted",
        "two-asks",   "two-answers", "flood",        "another-request",  "descriptors",
        "keep-rooms", "open-file",   "make-socket",  "run-program",      "end-after-ask"};
    writeFixture();
    // A second of a quiet tone, which the tests' worker plays as the real one.
    tree().writeMusic(wavBytes(std::vector<std::int16_t>(44100, 100), 44100));
    for (const std::string& way : ways)
        writeFile(tree().textures() / ("hostile-" + way + ".png"), "probe " + way);

    GameOptions options;
    options.executable = game;
    GameSession session(tree().workDir(), options);
    FamilyPeak family(session.process().pid());
    ASSERT_NE(session.waitForWindow(), nullptr) << session.stderrText();
    const Screenshot shot = session.waitForFrame([&](const Screenshot& frame) { return worldX(frame).has_value(); });
    EXPECT_TRUE(worldX(shot).has_value()) << "the level does not show:\n" << session.stderrText();

    const std::vector<std::string> lines = linesOf(session.stderrText());
    for (const std::string& way : ways) {
        const std::string path = "res/textures/hostile-" + way + ".png";
        std::size_t said = 0;
        for (const std::string& line : lines)
            said += line.find(path) != std::string::npos ? 1 : 0;
        EXPECT_LE(said, 1u) << way << ":\n" << session.stderrText();
    }
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.find("res/textures/hostile-") != std::string::npos ||
                    line == "Setting vertical sync not supported")
            << "a line for a file the worker was not given: " << line;
    }
    if (const std::optional<long> peak = family.kib()) {
        EXPECT_LE(*peak, mostFamilyKiB) << family.describe();
    }
    const auto status = session.quitWithEscape();
    ASSERT_TRUE(status && status->exited && status->code == 0) << session.stderrText();
    waitUntil([&] { return running(probe) == 0; }, Ms(2000), Ms(10));
    EXPECT_EQ(running(probe), 0u) << "workers left after the game";
}

} // namespace
} // namespace e2e
