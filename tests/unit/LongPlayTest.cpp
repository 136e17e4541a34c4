// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Game.h"
#include "LevelFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

// AddressSanitizer keeps freed blocks in quarantine, so resident size says
// nothing in that build; LeakSanitizer looks for leaks there instead.
#ifdef __SANITIZE_ADDRESS__
constexpr bool quarantined = true;
#else
constexpr bool quarantined = false;
#endif

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A player who paces back and forth around the monster, jumping now and
// then and swinging only while far from it, so the bag takes punches for
// the whole session.
Keys pattern(int step, int heroX)
{
    Keys keys;
    const int phase = step % 1200;
    keys.right = phase < 500 || heroX < 700;
    keys.left = !keys.right && phase >= 600;
    keys.z = phase % 150 == 0;
    keys.x = heroX < 300 && phase % 40 == 0;
    return keys;
}

using LongPlayTest = LevelTest;

TEST_F(LongPlayTest, TwoHoursOfPlayKeepTheBagsRulesAndTheMemoryFlat)
{
    Game game;
    constexpr int stepsPerMinute = 60000 / 12;
    constexpr int steps = 120 * stepsPerMinute;
    int sand = game.hero.getLeftSand();
    double leakage = game.hero.getLeakage();
    long afterFirstMinute = 0;

    for (int step = 0; step < steps; ++step) {
        advanceMs(12);
        ASSERT_TRUE(game.update(pattern(step, game.hero.getX()))) << "step " << step;

        const int nowSand = game.hero.getLeftSand();
        const double nowLeakage = game.hero.getLeakage();
        ASSERT_LE(nowSand, sand) << "step " << step;
        ASSERT_GE(nowSand, 0) << "step " << step;
        ASSERT_GE(nowLeakage, leakage) << "step " << step;
        ASSERT_LE(nowLeakage, 1.0) << "step " << step;
        ASSERT_EQ(game.hero.getSprite().getPosition().x, 50.f) << "step " << step;
        sand = nowSand;
        leakage = nowLeakage;
        if (step == stepsPerMinute)
            afterFirstMinute = residentBytes();
    }

    EXPECT_GT(game.monster->health, 0);
    EXPECT_GT(leakage, 0.5) << "the monster should have punched all along";
    EXPECT_EQ(sand, 0);
    const std::string status = game.statusText.getString().toAnsiString();
    EXPECT_EQ(status.substr(status.rfind('\n')), "\nTime: 7200");
    if (!quarantined) {
        EXPECT_LE(residentBytes() - afterFirstMinute, 1024 * 1024);
    }
}

} // namespace
