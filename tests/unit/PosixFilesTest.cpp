// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Kinds of file only a POSIX system makes: named pipes, symbolic links,
// sparse files and files their owner alone may read. The Windows build
// leaves this file out.

#include "AssetManager.h"
#include "LevelFixture.h"
#include "game/ResourceFile.h"
#include "shared/ResourceLimits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// What each kind of entry is passed over for; the store says nothing of a
// folder, or of a path where nothing is.
TEST(RegularFile, OnlyRegularFilesMayLoadAndTheRestSayWhy)
{
    TempDir dir;
    writeImage(dir.path() / "a.png", {1, 1}, sf::Color::Red);
    fs::create_directory(dir.path() / "extra.wav");
    ASSERT_EQ(mkfifo((dir.path() / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "a.png", dir.path() / "link.png");
    fs::create_symlink(dir.path() / "loop.png", dir.path() / "loop.png");
    fs::create_symlink("nowhere.ttf", dir.path() / "dangling.ttf");

    struct Entry {
        fs::path path;
        std::string reason;
        std::string skipReason;
    };
    for (const Entry& entry :
         {Entry{dir.path() / "a.png", "", ""}, Entry{dir.path() / "link.png", "", ""},
          Entry{dir.path() / "extra.wav", "a folder", ""},
          Entry{dir.path() / "absent.png", "No such file or directory", ""},
          Entry{dir.path() / "pipe.wav", "a named pipe", "a named pipe"},
          Entry{dir.path() / "dangling.ttf", "a link to nothing", "a link to nothing"},
          Entry{dir.path() / "loop.png", "Too many levels of symbolic links", "Too many levels of symbolic links"},
          Entry{"/dev/null", "a device", "a device"}}) {
        const resource::NotRegular kind = resource::notRegularFile(entry.path);
        EXPECT_EQ(kind.reason, entry.reason) << entry.path;
        EXPECT_EQ(kind.skipReason(), entry.skipReason) << entry.path;
        EXPECT_EQ(kind.passedOver(), !entry.reason.empty()) << entry.path;
    }
}

// Each gives its one line, and its key is made all the same.
TEST(AssetStore, SaysWhyAnEntryIsPassedOverButNotForAFolder)
{
    TempDir dir;
    fs::create_directory(dir.path() / "folder.wav");
    ASSERT_EQ(mkfifo((dir.path() / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("nowhere.wav", dir.path() / "dangling.wav");

    ::testing::internal::CaptureStderr();
    AssetManager::addSounds(dir.path());
    const std::string said = ::testing::internal::GetCapturedStderr();

    const std::string folder = dir.path().generic_string() + "/";
    EXPECT_NE(said.find("korvandi: skipping " + folder + "pipe.wav: a named pipe\n"), std::string::npos) << said;
    EXPECT_NE(said.find("korvandi: skipping " + folder + "dangling.wav: a link to nothing\n"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("folder.wav"), std::string::npos) << said;
    for (const char* key : {"folder", "pipe", "dangling"}) {
        EXPECT_EQ(AssetManager::sounds.count(key), 1u) << key;
        AssetManager::sounds.erase(key);
    }
}

// The tests may run as root, whom no permission stops: the read is made in
// a child that has dropped to nobody's user first.
TEST(ResourceFile, AFileThatCannotBeReadGivesTheSystemsReason)
{
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path secret = dir.path() / "secret.png";
    writeImage(secret, {1, 1}, sf::Color::Red);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EXIT(
        {
            const uid_t nobody = 65534;
            if (geteuid() == 0 && setuid(nobody) != 0)
                std::_Exit(2);
            const resource::FileBytes read = resource::readFileBytes(secret);
            std::cerr << "error: " << read.error << ", " << read.bytes.size() << " bytes" << std::endl;
            std::_Exit(read.error.empty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "error: Permission denied, 0 bytes");
}

// Sparse, so that it takes no room on the disk; it must not be read at all.
TEST(ResourceFile, AFileBeyondTheLargestIsRefusedUnread)
{
    TempDir dir;
    const fs::path largest = dir.path() / "largest.png";
    const fs::path larger = dir.path() / "larger.png";
    for (const fs::path& file : {largest, larger})
        writeImage(file, {1, 1}, sf::Color::Red);
    fs::resize_file(largest, resource::largestFile);
    fs::resize_file(larger, resource::largestFile + 1);

    const resource::FileBytes atTheLimit = resource::readFileBytes(largest);
    EXPECT_EQ(atTheLimit.error, "");
    EXPECT_EQ(atTheLimit.bytes.size(), resource::largestFile);
    const resource::FileBytes beyond = resource::readFileBytes(larger);
    EXPECT_EQ(beyond.error, "file of 134217729 bytes is larger than the game reads (128 MiB)");
    EXPECT_TRUE(beyond.bytes.empty());
}

TEST(AssetStore, AStatusThatCannotBeReadLeavesAsFilesystemError)
{
    TempDir dir;
    const fs::path loop = dir.path() / "loop";
    fs::create_symlink(loop, loop);

    EXPECT_THROW(AssetManager::addTextures(loop), fs::filesystem_error);
}

} // namespace
