// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "Ground.h"
#include "LevelFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// Checks how the asset store fills its tables and answers lookups. A test writes files into its
// own temporary folder, passes the folder or a single file to the store, then compares keys, sizes
// and what went to stderr. The tables are static and outlive a test, so the fixture empties them
// before each one and puts the level's assets back afterwards.
std::set<std::string> textureKeys()
{
    std::set<std::string> keys;
    for (const auto& entry : AssetManager::textures)
        keys.insert(entry.first);
    return keys;
}

// Each test starts from empty tables and leaves the level's fixture behind.
class AssetManagerTest : public ::testing::Test {
protected:
    // Several tests compare the whole set of keys, so an entry left over from elsewhere would fail
    // them.
    void SetUp() override { emptyAssetStore(); }
    void TearDown() override
    {
        // Emptying comes before loading, so that nothing a test added stays beside the level's
        // assets.
        emptyAssetStore();
        level::loadAssets();
    }

    // A new folder for each test, as GoogleTest makes a new fixture object each time; it is
    // removed only after TearDown has run.
    TempDir dir;
};

// A path and the key expected of it.
struct KeyCase {
    const char* path;
    const char* key;
};

class FilenameKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FilenameKey, DropsOnlyTheLastExtension)
{
    EXPECT_EQ(filenameNoExtension(GetParam().path), GetParam().key);
}

// A leading dot starts no extension: ".hidden" stays whole and ".hidden.png" loses just ".png". A
// trailing dot does go, so "name." gives "name". A path that ends in a slash has no file name and
// gives an empty key, while "." and ".." stay as they are.
INSTANTIATE_TEST_SUITE_P(Names, FilenameKey,
                         ::testing::Values(KeyCase{"ground_tile.png", "ground_tile"}, KeyCase{"a.b.png", "a.b"},
                                           KeyCase{"noext", "noext"}, KeyCase{"name.", "name"},
                                           KeyCase{".hidden", ".hidden"}, KeyCase{".hidden.png", ".hidden"},
                                           KeyCase{"bag_10.png", "bag_10"},
                                           KeyCase{"res/textures/monster.png", "monster"}, KeyCase{"res/textures/", ""},
                                           KeyCase{"/", ""}, KeyCase{"", ""}, KeyCase{".", "."}, KeyCase{"..", ".."},
                                           KeyCase{"my file.png", "my file"}));

TEST_F(AssetManagerTest, KeysADirectoryByFileNameWithoutExtension)
{
    // The sizes differ and neither is square, so swapped entries or a swapped width and height
    // would show.
    writeImage(dir.path() / "ground_tile.png", {4, 3}, sf::Color::Red);
    writeImage(dir.path() / "background.png", {5, 2}, sf::Color::Blue);

    AssetManager::addTextures(dir.path());

    EXPECT_EQ(textureKeys(), (std::set<std::string>{"background", "ground_tile"}));
    EXPECT_EQ(AssetManager::getTexture("ground_tile").getSize(), sf::Vector2u(4, 3));
    EXPECT_EQ(AssetManager::getTexture("background").getSize(), sf::Vector2u(5, 2));
}

TEST_F(AssetManagerTest, EntriesThatCannotLoadStayAsEmptyAssets)
{
    writeImage(dir.path() / "monster.png", {6, 6}, sf::Color::Green);
    fs::create_directory(dir.path() / "extra");
    // This image must not turn up as "inner": the subfolder counts as one entry, and its contents
    // are not walked.
    writeImage(dir.path() / "extra" / "inner.png", {1, 1}, sf::Color::Green);
    std::ofstream(dir.path() / "readme.txt") << "not an image\n";

    AssetManager::addTextures(dir.path());

    EXPECT_EQ(textureKeys(), (std::set<std::string>{"extra", "monster", "readme"}));
    // A missing key would end the program, so a size of 0 x 0 means that the key is there with an
    // empty texture.
    EXPECT_EQ(AssetManager::getTexture("extra").getSize(), sf::Vector2u(0, 0));
    EXPECT_EQ(AssetManager::getTexture("readme").getSize(), sf::Vector2u(0, 0));
    EXPECT_EQ(AssetManager::getTexture("monster").getSize(), sf::Vector2u(6, 6));
}

TEST_F(AssetManagerTest, SaysWhatItSkipsInListingOrderAndReadsImagesByTheirBytes)
{
    writeImage(dir.path() / "good.png", {3, 2}, sf::Color::Red);
    writeImage(dir.path() / "photo.jpg", {4, 4}, sf::Color::Blue);
    // Written under one extension and renamed to another, so a reader that went by the name would
    // expect the wrong format.
    fs::rename(dir.path() / "photo.jpg", dir.path() / "photo.png");
    // The temporary stream creates the file and closes it at once, leaving it with no bytes.
    std::ofstream(dir.path() / "empty.png");
    std::ofstream(dir.path() / "words.png") << "not a picture\n";
    std::ofstream(dir.path() / "anim.gif") << "GIF89a and the rest";
    const std::map<std::string, std::string> reasons = {
        {"empty.png", "empty file"}, {"words.png", "unknown format"}, {"anim.gif", "GIF image"}};
    std::string expected;
    // The order of a directory listing is unspecified, so the expected lines are gathered in the
    // order this same folder gives. The two good images have no reason in the map and add no line.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        const auto reason = reasons.find(entry.path().filename().string());
        if (reason != reasons.end())
            expected += "korvandi: skipping " + entry.path().generic_string() + ": " + reason->second +
                        "; the game reads PNG and JPEG images\n";
    }

    ::testing::internal::CaptureStderr();
    AssetManager::addTextures(dir.path());

    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(AssetManager::getTexture("good").getSize(), sf::Vector2u(3, 2));
    EXPECT_EQ(AssetManager::getTexture("photo").getSize(), sf::Vector2u(4, 4));
    for (const char* key : {"empty", "words", "anim"})
        EXPECT_EQ(AssetManager::getTexture(key).getSize(), sf::Vector2u(0, 0)) << key;
}

// The decoders run before the graphics driver is known: the texture SFML
// cannot make is the store's to skip, with its line.
TEST_F(AssetManagerTest, AnImageBeyondTheDriversLargestTextureIsSkipped)
{
    // The limit depends on the driver, so it is asked for at run time: with 16384, the image 16384
    // wide loads and the one 16385 wide is skipped. A height of 1 keeps both small.
    const unsigned largest = sf::Texture::getMaximumSize();
    writeImage(dir.path() / "widest.png", {largest, 1}, sf::Color::Red);
    writeImage(dir.path() / "wider.png", {largest + 1, 1}, sf::Color::Red);

    ::testing::internal::CaptureStderr();
    AssetManager::addTextures(dir.path());

    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "korvandi: skipping " + (dir.path() / "wider.png").generic_string() +
                  ": the graphics driver takes no texture of " + std::to_string(largest + 1) + " x 1 pixels\n");
    EXPECT_EQ(AssetManager::getTexture("widest").getSize(), sf::Vector2u(largest, 1));
    EXPECT_EQ(AssetManager::getTexture("wider").getSize(), sf::Vector2u(0, 0));
}

TEST_F(AssetManagerTest, AFontThatFailsTheCheckIsSkippedWithOurLineAlone)
{
    std::ofstream(dir.path() / "broken.ttf") << "no glyphs here\n";

    ::testing::internal::CaptureStderr();
    AssetManager::addFonts(dir.path());

    // All of stderr is compared, so a further message from SFML or FreeType would fail the test.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "korvandi: skipping " +
                                                            (dir.path() / "broken.ttf").generic_string() +
                                                            ": not a font FreeType can open\n");
    // An empty family name marks a font that holds nothing; the lookup itself still succeeds.
    EXPECT_EQ(AssetManager::getFonts("broken").getInfo().family, "");
}

TEST_F(AssetManagerTest, AMissingDirectoryIsTakenAsOneFile)
{
    // Nothing made this folder, so the path itself becomes the one entry, keyed by its last part.
    AssetManager::addTextures(dir.path() / "textures");

    EXPECT_EQ(textureKeys(), (std::set<std::string>{"textures"}));
    EXPECT_EQ(AssetManager::getTexture("textures").getSize(), sf::Vector2u(0, 0));
}

TEST_F(AssetManagerTest, ASingleFileAddsJustThatFile)
{
    writeImage(dir.path() / "monster.png", {2, 2}, sf::Color::Green);
    // The neighbour that has to stay out: adding one file must not take in its folder.
    writeImage(dir.path() / "finish.png", {2, 2}, sf::Color::Green);

    AssetManager::addTextures(dir.path() / "monster.png");

    EXPECT_EQ(textureKeys(), (std::set<std::string>{"monster"}));
}

TEST_F(AssetManagerTest, FontsAndSoundsUseTheirOwnTables)
{
    // The key comes from the copy's name, hence "quicksand" and not "Quicksand-Regular".
    fs::copy_file("/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf", dir.path() / "quicksand.ttf");

    AssetManager::addFonts(dir.path());
    // No such folder exists, so the path leaves one entry named "sounds", enough to show which
    // table it went to.
    AssetManager::addSounds(dir.path() / "sounds");

    // The font the game wrote of Quicksand's glyphs, never Quicksand's file.
    EXPECT_EQ(AssetManager::getFonts("quicksand").getInfo().family, "Korvandi");
    EXPECT_EQ(AssetManager::fonts.size(), 1u);
    EXPECT_EQ(AssetManager::sounds.count("sounds"), 1u);
    EXPECT_TRUE(AssetManager::textures.empty());
}

// Actors keep pointers into the store: a texture an actor took stays the
// store's own, with the setting the actor gave it, while the store grows.
TEST_F(AssetManagerTest, AnActorsTextureStaysTheStoresWhileEntriesAreAdded)
{
    // SetUp has emptied the store, and the ground takes its "ground_tile" texture from it.
    level::loadAssets();
    const Ground ground;
    const sf::Texture* taken = ground.getSprite().getTexture();

    // Fifty additions would make a container that moves its elements as it grows do so, and
    // `taken` would then point at nothing.
    for (int i = 0; i < 50; ++i)
        writeImage(dir.path() / ("extra_" + std::to_string(i) + ".png"), {1, 1}, sf::Color::Green);
    AssetManager::addTextures(dir.path());

    // Compares addresses, and stops the test on a mismatch because the next line reads through
    // `taken`.
    ASSERT_EQ(&AssetManager::getTexture("ground_tile"), taken);
    EXPECT_EQ(taken->getSize(), level::groundSize);
    // SFML textures start out not repeated, so the flag shows that the texture was not replaced by
    // a fresh one.
    EXPECT_TRUE(AssetManager::getTexture("ground_tile").isRepeated());
}

using AssetManagerDeathTest = AssetManagerTest;

// The alias keeps the fixture but ends the suite's name in DeathTest, which GoogleTest runs ahead
// of the other suites.
TEST_F(AssetManagerDeathTest, AMissingKeyEndsTheProgramNamingKeyAndDirectory)
{
    writeImage(dir.path() / "monster.png", {2, 2}, sf::Color::Green);
    AssetManager::addTextures(dir.path());
    // The message names the directory in its generic form, forward slashes
    // on Windows too. There a death test runs the test anew in a process of
    // its own, whose temporary folder has another number.
    std::string where;
    // The path becomes part of a regular expression, so special characters get a backslash:
    // "/tmp/a.b" becomes "/tmp/a\.b". Only the parent folder is spelled out; the pattern below
    // leaves the number of the test's own folder open.
    for (const char c : dir.path().parent_path().generic_string()) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            where += '\\';
        where += c;
    }

    // Keys are matched by case: only "monster" was added. The lookup runs in a child process, so
    // its exit does not end the test run.
    EXPECT_EXIT(AssetManager::getTexture("Monster"), ::testing::ExitedWithCode(1),
                "^korvandi: missing texture \"Monster\" \\(no file Monster\\.\\* in " + where +
                    "/korvandi-test-.*\\)\n$");
    // A trailing space makes another key; nothing trims it.
    EXPECT_EXIT(AssetManager::getTexture("monster "), ::testing::ExitedWithCode(1), "missing texture \"monster \"");
    // No fonts or sounds were added, so these patterns check just the part that names the kind and
    // the key.
    EXPECT_EXIT(AssetManager::getFonts("quicksand"), ::testing::ExitedWithCode(1), "missing font \"quicksand\"");
    EXPECT_EXIT(AssetManager::getSounds("jump"), ::testing::ExitedWithCode(1), "missing sound \"jump\"");
}

} // namespace
