// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Kinds of file only a POSIX system makes: named pipes and symbolic links.
// The Windows build leaves this file out.

#include "AssetManager.h"
#include "LevelFixture.h"
#include "ResourceFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(RegularFile, OnlyRegularFilesMayLoad)
{
    TempDir dir;
    writeImage(dir.path() / "a.png", {1, 1}, sf::Color::Red);
    fs::create_directory(dir.path() / "extra.wav");
    ASSERT_EQ(mkfifo((dir.path() / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "a.png", dir.path() / "link.png");
    fs::create_symlink(dir.path() / "loop.png", dir.path() / "loop.png");

    EXPECT_EQ(resource::notRegularFile(dir.path() / "a.png"), "");
    EXPECT_EQ(resource::notRegularFile(dir.path() / "link.png"), "");
    for (const char* name : {"extra.wav", "pipe.wav", "loop.png", "absent.png"})
        EXPECT_NE(resource::notRegularFile(dir.path() / name), "") << name;
}

TEST(AssetStore, AStatusThatCannotBeReadLeavesAsFilesystemError)
{
    TempDir dir;
    const fs::path loop = dir.path() / "loop";
    fs::create_symlink(loop, loop);

    EXPECT_THROW(AssetManager::addTextures(loop), fs::filesystem_error);
}

} // namespace
