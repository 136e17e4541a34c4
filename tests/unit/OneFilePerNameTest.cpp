// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which of the files that share a name the store takes: the same one in
// every listing order, the player's before the game's own, and a line that
// names them all.

#include "OneFilePerName.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The files to list, those of them the store should take, and the lines it should give. The order
// of taken does not matter, that of lines does.
struct Case {
    const char* name;
    std::vector<fs::path> files;
    std::vector<fs::path> taken;
    std::vector<std::string> lines;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

// Goes by file name alone, so the cases can use a made-up directory and do not depend on what the
// game really ships.
bool shippedInTest(const fs::path& file)
{
    return file.filename() == "tomblin.png" || file.filename() == "monster.png";
}

class OneFilePerName : public ::testing::TestWithParam<Case> {};

TEST_P(OneFilePerName, TakesTheSameFileInEveryListingOrder)
{
    std::vector<fs::path> files = GetParam().files;
    // next_permutation only moves on to later orders and returns false after the last, so starting
    // from the sorted order visits them all: 120 for five files.
    std::sort(files.begin(), files.end());
    do {
        const FilesTaken taken = oneFilePerName(files, shippedInTest);
        // The files taken keep the order of the listing, so the expected list is built again for
        // each permutation.
        std::vector<fs::path> expected;
        for (const fs::path& file : files) {
            if (std::count(GetParam().taken.begin(), GetParam().taken.end(), file))
                expected.push_back(file);
        }
        EXPECT_EQ(taken.files, expected);
        // The lines, unlike the files, come in one fixed order whatever the listing.
        EXPECT_EQ(taken.lines, GetParam().lines);
    } while (std::next_permutation(files.begin(), files.end()));
}

// The empty prefix leaves the suite's own name at the front of each test name. In
// ThreeAndTwoShareNames, tomblin.png counts as the game's own and gives way to the two others, of
// which tomblin.jpg comes first by name; the line for monster precedes the one for tomblin. A line
// break in a name is written as a backslash and an n, which keeps each report on one line.
INSTANTIATE_TEST_SUITE_P(
    , OneFilePerName,
    ::testing::Values(
        Case{"NoNameShared",
             {"t/tomblin.png", "t/monster.png", "t/sack.jpg"},
             {"t/tomblin.png", "t/monster.png", "t/sack.jpg"},
             {}},
        Case{"PlayersBesideTheGames",
             {"t/tomblin.png", "t/tomblin.jpg", "t/monster.png"},
             {"t/tomblin.jpg", "t/monster.png"},
             {"t/tomblin.jpg and tomblin.png share the name tomblin: taking tomblin.jpg, leaving tomblin.png"}},
        Case{"TwoOfThePlayersTheFirstByName",
             {"t/sack.png", "t/sack.jpg"},
             {"t/sack.jpg"},
             {"t/sack.jpg and sack.png share the name sack: taking sack.jpg, leaving sack.png"}},
        Case{"ThreeAndTwoShareNames",
             {"t/tomblin.png", "t/tomblin.webp", "t/tomblin.jpg", "t/monster.png", "t/monster.gif"},
             {"t/tomblin.jpg", "t/monster.gif"},
             {"t/monster.gif and monster.png share the name monster: taking monster.gif, leaving monster.png",
              "t/tomblin.jpg, tomblin.png and tomblin.webp share the name tomblin: taking tomblin.jpg, leaving "
              "tomblin.png and tomblin.webp"}},
        Case{"NameWrittenPrintable",
             {"t/a\nb.png", "t/a\nb.jpg"},
             {"t/a\nb.jpg"},
             {"t/a\\nb.jpg and a\\nb.png share the name a\\nb: taking a\\nb.jpg, leaving a\\nb.png"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ShippedWithTheGame, KnowsTheGamesOwnFilesByTheirPathFromTheWorkingDirectory)
{
    // The whole path counts, extension included, once a "." step is dropped: a .jpg beside the
    // shipped .png is not the game's own, nor is the same path below another directory.
    EXPECT_TRUE(shippedWithTheGame("res/textures/tomblin.png"));
    EXPECT_TRUE(shippedWithTheGame("res/./audio/sounds/hit.wav"));
    EXPECT_TRUE(shippedWithTheGame("res/fonts/quicksand.ttf"));
    EXPECT_FALSE(shippedWithTheGame("res/textures/tomblin.jpg"));
    EXPECT_FALSE(shippedWithTheGame("elsewhere/res/textures/tomblin.png"));
}

} // namespace
