// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A file of 127 MiB that holds a WAV header and a hole, a few KiB on disk:
// handed to its worker as the file itself, it costs no more than the pages
// the worker reads at a time, as a sound and as the track, which the
// track's worker reads for the whole game.

#include "GameSession.h"
#include "Level.h"
#include "ProcessUsage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace e2e {
namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

constexpr std::uint32_t sparseBytes = 127u << 20;

// 16-bit mono PCM at 44.1 kHz whose data runs to the end of the file, the
// rest of it a hole.
void writeSparseWav(const fs::path& file)
{
    const auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    std::string header = "RIFF";
    le(header, sparseBytes - 8, 4);
    header += "WAVEfmt ";
    le(header, 16, 4);
    le(header, 1, 2);
    le(header, 1, 2);
    le(header, 44100, 4);
    le(header, 44100 * 2, 4);
    le(header, 2, 2);
    le(header, 16, 2);
    header += "data";
    le(header, sparseBytes - 44, 4);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(header.data(), static_cast<std::streamsize>(header.size()));
    fs::resize_file(file, sparseBytes);
}

// What the game and its workers hold by Pss ten seconds into the level.
long settledKiB(const std::function<void(FixtureTree&)>& drop)
{
    TempDir dir;
    FixtureTree tree(dir.path());
    writeLevel(tree, Layout{});
    drop(tree);
    GameSession game(dir.path());
    EXPECT_NE(game.waitForWindow(), nullptr) << game.stderrText();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long kib = proportionalKiB(game.process().pid()).value_or(0);
    for (const pid_t child : childrenOf(game.process().pid()))
        kib += proportionalKiB(child).value_or(0);
    EXPECT_TRUE(game.quitWithEscape()) << game.stderrText();
    return kib;
}

TEST(SparseFiles, AsASoundAndAsTheTrackCostWithin16MiBOfTheUntouchedTree)
{
    const char* other = std::getenv("KORVANDI_GAME");
    if (sanitized || (other != nullptr && *other != '\0'))
        GTEST_SKIP() << "the memory of a sanitized game, or of one run through another program, is not the game's";
    const long untouched = settledKiB([](FixtureTree&) {});
    const long asSound = settledKiB([](FixtureTree& tree) { writeSparseWav(tree.sounds() / "sparse.wav"); });
    const long asTrack = settledKiB([](FixtureTree& tree) { writeSparseWav(tree.music() / "level1.wav"); });
    EXPECT_LE(asSound, untouched + 16 * 1024) << "KiB by Pss, against " << untouched << " untouched";
    EXPECT_LE(asTrack, untouched + 16 * 1024) << "KiB by Pss, against " << untouched << " untouched";
}

} // namespace
} // namespace e2e
