// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the store holds for all its files together: files the level does
// not use are admitted by name up to the budget, whatever order the folder
// lists them in, and the level's own always.

#include "AssetManager.h"
#include "LevelAssets.h"
#include "PngFiles.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "shared/ResourceLimits.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class StoreBudget : public ::testing::Test {
protected:
    void SetUp() override { emptyAssetStore(); }
    void TearDown() override
    {
        emptyAssetStore();
        level::loadAssets();
    }

    // The line of each file skipped, and the size of each file's texture.
    std::string added(const fs::path& folder, const std::function<bool(const std::string&)>& levelUses)
    {
        ::testing::internal::CaptureStderr();
        FolderDecoding decoding(folder, FolderDecoding::Kind::Textures, levelUses);
        AssetManager::add(decoding);
        return ::testing::internal::GetCapturedStderr();
    }
};

bool isTheHero(const std::string& key)
{
    return key == "tomblin" || key == "monster";
}

TEST_F(StoreBudget, AdmitsTheFilesTheLevelDoesNotUseByNameToItsEdge)
{
    // 16 KiB of the level's, then 64, 64 and 32 MiB less 16 KiB: the
    // budget to the byte; one pixel more is one too many.
    static_assert(resource::mostStoreBytes == 160u << 20);
    TempDir dir;
    writeBytes(dir.path() / "tomblin.png", storedGreyPng(4096, 1));
    writeBytes(dir.path() / "a.png", storedGreyPng(4096, 4096));
    writeBytes(dir.path() / "b.png", storedGreyPng(4096, 4096));
    writeBytes(dir.path() / "c.png", storedGreyPng(4096, 2047));
    writeBytes(dir.path() / "d.png", storedGreyPng(1, 1));
    EXPECT_EQ(added(dir.path(), isTheHero), "korvandi: skipping " + (dir.path() / "d.png").generic_string() + ": " +
                                                resource::storeBudgetRefusal() + "\n");
    EXPECT_EQ(AssetManager::getTexture("c").getSize(), sf::Vector2u(4096, 2047));
    EXPECT_EQ(AssetManager::getTexture("d").getSize(), sf::Vector2u(0, 0));

    // The budget spent, a file the level uses still loads.
    TempDir more;
    writeBytes(more.path() / "monster.png", storedGreyPng(64, 64));
    writeBytes(more.path() / "e.png", storedGreyPng(1, 1));
    EXPECT_EQ(added(more.path(), isTheHero), "korvandi: skipping " + (more.path() / "e.png").generic_string() + ": " +
                                                 resource::storeBudgetRefusal() + "\n");
    EXPECT_EQ(AssetManager::getTexture("monster").getSize(), sf::Vector2u(64, 64));
}

} // namespace
