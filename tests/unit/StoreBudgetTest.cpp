// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the store holds for all its files together: one budget, charged at
// each worker's ask, the game's own names first, each with its room kept,
// then the others by name, whatever order the folder lists them in.

#include "AssetManager.h"
#include "LevelAssets.h"
#include "PngFiles.h"
#include "SoundFiles.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "game/DecoderPool.h"
#include "shared/ResourceLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class StoreBudget : public ::testing::Test {
protected:
    void SetUp() override { emptyAssetStore(); }
    void TearDown() override
    {
        // The lanes' workers are of the program they started with.
        DecoderPool::useProgram(worker);
        DecoderPool::shared().close();
        emptyAssetStore();
        level::loadAssets();
    }

    // The lines of the files skipped, in the order of their names.
    static std::vector<std::string> added(const fs::path& folder)
    {
        ::testing::internal::CaptureStderr();
        FolderDecoding decoding(folder, FolderDecoding::Kind::Textures, isTheGames);
        AssetManager::add(decoding);
        std::istringstream said(::testing::internal::GetCapturedStderr());
        std::vector<std::string> lines;
        for (std::string line; std::getline(said, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    static bool isTheGames(const std::string& key) { return key == "tomblin" || key == "monster" || key == "finish"; }

    static std::string budgetLine(const fs::path& file)
    {
        return "korvandi: skipping " + file.generic_string() + ": " + resource::storeBudgetRefusal();
    }

    const fs::path worker = DecoderPool::program();
};

// Three of the game's names keep 12 MiB of the 160: the rest, 148 MiB, is
// spent on what the game's files hold beyond their 4 MiB, in the order of
// their names, and then on the others: 60 + 60 for finish and monster, 28
// for a; tomblin, whose 60 do not fit, and b, one pixel beyond, are
// skipped. The files are made in name order and in reverse: tmpfs lists
// the newest first, so the folder lists them in both orders.
TEST_F(StoreBudget, IsSpentOnTheGamesNamesFirstThenByNameWhateverTheListing)
{
    static_assert(resource::mostStoreBytes == 160u << 20 && resource::gameFileRoom == 4u << 20);
    const std::vector<std::pair<std::string, std::vector<unsigned char>>> files = {
        {"a.png", storedGreyPng(4096, 1792)},       {"b.png", storedGreyPng(1, 1)},
        {"finish.png", storedGreyPng(4096, 4096)},  {"monster.png", storedGreyPng(4096, 4096)},
        {"tomblin.png", storedGreyPng(4096, 4096)},
    };
    std::vector<std::vector<std::string>> listings;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "made in reverse" : "made in name order");
        const TempDir dir(fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& file = files[reversed ? files.size() - 1 - i : i];
            writeBytes(dir.path() / file.first, file.second);
        }
        listings.emplace_back();
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
            listings.back().push_back(entry.path().filename().string());
        emptyAssetStore();
        EXPECT_EQ(added(dir.path()),
                  (std::vector<std::string>{budgetLine(dir.path() / "b.png"), budgetLine(dir.path() / "tomblin.png")}));
        EXPECT_EQ(AssetManager::getTexture("finish").getSize(), sf::Vector2u(4096, 4096));
        EXPECT_EQ(AssetManager::getTexture("monster").getSize(), sf::Vector2u(4096, 4096));
        EXPECT_EQ(AssetManager::getTexture("a").getSize(), sf::Vector2u(4096, 1792));
        // A game's file skipped leaves its empty texture, as a broken one does.
        EXPECT_EQ(AssetManager::getTexture("tomblin").getSize(), sf::Vector2u(0, 0));
        EXPECT_EQ(AssetManager::getTexture("b").getSize(), sf::Vector2u(0, 0));
    }
    // Where the folder lists as it was made (Linux's tmpfs, newest first),
    // the two orders differ; Wine lists a folder in one order.
#ifndef _WIN32
    if (fs::exists("/dev/shm")) {
        EXPECT_NE(listings[0], listings[1]);
    }
#endif
}

// The store's holdings count against the next folder's budget, and a game's
// file within its room needs none of what is left.
TEST_F(StoreBudget, KeepsTheRoomOfEachGameNameWhenTheRestIsSpent)
{
    TempDir dir;
    writeBytes(dir.path() / "a.png", storedGreyPng(4096, 4096));
    writeBytes(dir.path() / "b.png", storedGreyPng(4096, 4096));
    writeBytes(dir.path() / "c.png", storedGreyPng(4096, 2048));
    EXPECT_EQ(added(dir.path()), std::vector<std::string>{});

    TempDir more;
    writeBytes(more.path() / "monster.png", storedGreyPng(1024, 1024));
    writeBytes(more.path() / "tomblin.png", storedGreyPng(1024, 1025));
    EXPECT_EQ(added(more.path()), std::vector<std::string>{budgetLine(more.path() / "tomblin.png")});
    EXPECT_EQ(AssetManager::getTexture("monster").getSize(), sf::Vector2u(1024, 1024));
}

// A sound is charged at its header too, and one that tells no length only
// while the budget has what the longest effect would hold: 2 MiB left is
// room for the one of half a second, not for the same left untold.
TEST_F(StoreBudget, ChargesASoundAtItsHeader)
{
    TempDir images;
    writeBytes(images.path() / "a.png", storedGreyPng(4096, 4096));
    writeBytes(images.path() / "b.png", storedGreyPng(4096, 4096));
    writeBytes(images.path() / "c.png", storedGreyPng(4096, 1920));
    EXPECT_EQ(added(images.path()), std::vector<std::string>{});
    TempDir sounds;
    writeBytes(sounds.path() / "told.flac", silentFlac(24000, 48000));
    writeBytes(sounds.path() / "untold.flac", lengthLeftBlank(silentFlac(24000, 48000)));
    ::testing::internal::CaptureStderr();
    AssetManager::addSounds(sounds.path());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), budgetLine(sounds.path() / "untold.flac") + "\n");
    EXPECT_EQ(AssetManager::getSounds("told").getSampleCount(), 24000u);
}

// The probe's file asks for a pixel's room and hangs once it has it: with
// the budget spent it is answered at its ask, before a pixel of it is
// decoded, at once; with room, it runs to its deadline.
TEST_F(StoreBudget, RefusesAFileAtItsAskBeforeItsDecoderRuns)
{
    DecoderPool::useProgram(KORVANDI_DECODER_PROBE);
    DecoderPool::shared().close();
    TempDir spending;
    writeBytes(spending.path() / "a.png", storedGreyPng(4096, 4096));
    writeBytes(spending.path() / "b.png", storedGreyPng(4096, 4096));
    writeBytes(spending.path() / "c.png", storedGreyPng(4096, 2048));
    EXPECT_EQ(added(spending.path()), std::vector<std::string>{});
    TempDir dir;
    const std::string hang = "probe hang-once-granted";
    writeBytes(dir.path() / "hang.png", std::vector<unsigned char>(hang.begin(), hang.end()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(added(dir.path()), std::vector<std::string>{budgetLine(dir.path() / "hang.png")});
    EXPECT_LT(std::chrono::steady_clock::now() - start, resource::longestImageDecode);

    emptyAssetStore();
    EXPECT_EQ(added(dir.path()),
              std::vector<std::string>{"korvandi: skipping " + (dir.path() / "hang.png").generic_string() + ": " +
                                       decoding::lateReason(decoding::Task::Texture)});
}

} // namespace
