// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "LevelFixture.h"
#include "Player.h"

#include <gtest/gtest.h>

namespace {

using SandBagTest = LevelTest;

// Checks how punches open a leak in the player's sand bag, how much sand each leak takes and which
// image shows the damage. The amounts are tested on leakedSand alone; the rest goes through a
// Player, whose punchBag raises the rate and whose tick applies it to the sand and the sprite.
// Sand is lost only in a tick that finds enough time on the leak clock, so the timing tests move
// the time before they tick.
struct LeakCase {
    int sand;
    int punches;
    int left;
};

class LeakStep : public ::testing::TestWithParam<LeakCase> {};

// Adds step by step instead of multiplying, since the rounding errors of repeated addition decide
// some expected amounts.
double rateAfter(int punches)
{
    double rate = 0.0;
    for (int i = 0; i < punches; ++i)
        rate = rate + 0.01 < 1.0 ? rate + 0.01 : 1.0;
    return rate;
}

TEST_P(LeakStep, LosesRateOverFiftyOfTheContentTruncated)
{
    // A rate of 0.01 takes 0.01 / 50 of 1000000, which is 200. For 2500 at six punches the plain
    // sum gives 2497, but the rate lies a hair above 0.06, so truncation leaves 2496.
    EXPECT_EQ(leakedSand(GetParam().sand, rateAfter(GetParam().punches)), GetParam().left);
}

// 1000 at five punches: the rate is a hair above 0.05, so the exact result
// lies just below 999; only the extended precision sees that (998).
INSTANTIATE_TEST_SUITE_P(Amounts, LeakStep,
                         ::testing::Values(LeakCase{1000000, 0, 1000000}, LeakCase{1000000, 1, 999800},
                                           LeakCase{1000000, 100, 980000}, LeakCase{980000, 100, 960400},
                                           LeakCase{10, 1, 9}, LeakCase{1, 1, 0}, LeakCase{1, 100, 0},
                                           LeakCase{0, 100, 0}, LeakCase{1000, 5, 998}, LeakCase{2500, 6, 2496},
                                           LeakCase{625, 16, 622}));

struct StageCase {
    int punches;
    const char* key;
};

// LevelTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class BagStage : public LevelTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(BagStage, FollowsTheLeakRateInTenths)
{
    Player hero;
    for (int i = 0; i < GetParam().punches; ++i)
        hero.punchBag(0.01);
    // No time is moved before this tick: the image follows the rate without waiting for a leak.
    hero.tick({&hero});
    EXPECT_EQ(hero.getBagSprite().getTexture(), &AssetManager::getTexture(GetParam().key));
    // At a rate of zero there is no key, though the sprite keeps showing bag_0.
    EXPECT_EQ(bagTextureKey(hero.getLeakage()), GetParam().punches == 0 ? "" : GetParam().key);
}

// Ten punches of 0.01 add up to 0.09999999999999999: still the first stage.
INSTANTIATE_TEST_SUITE_P(Punches, BagStage,
                         ::testing::Values(StageCase{0, "bag_0"}, StageCase{1, "bag_0"}, StageCase{10, "bag_0"},
                                           StageCase{11, "bag_1"}, StageCase{19, "bag_1"}, StageCase{20, "bag_2"},
                                           StageCase{29, "bag_2"}, StageCase{55, "bag_5"}, StageCase{90, "bag_9"},
                                           StageCase{99, "bag_9"}, StageCase{100, "bag_10"}, StageCase{140, "bag_10"}));

TEST_F(SandBagTest, StartsFullAndSealed)
{
    Player hero;
    EXPECT_EQ(hero.getLeftSand(), 1000000);
    EXPECT_EQ(hero.getLeakage(), 0.0);
    EXPECT_EQ(hero.getBagSprite().getTexture(), &AssetManager::getTexture("bag_0"));
    EXPECT_EQ(hero.getBagSprite().getPosition(), sf::Vector2f(0.f, 0.f));
    EXPECT_EQ(hero.getBagSprite().getScale(), sf::Vector2f(0.3f, 0.3f));
}

TEST_F(SandBagTest, PunchesAddUpToExactlyOneAndStopThere)
{
    Player hero;
    for (int i = 0; i < 100; ++i)
        hero.punchBag(0.01);
    EXPECT_EQ(hero.getLeakage(), 1.0);
    hero.punchBag(0.01);
    EXPECT_EQ(hero.getLeakage(), 1.0);

    // 0.75 and 0.25 are exact in binary, so this reaches 1.0 with no rounding to cap.
    Player exact;
    exact.punchBag(0.75);
    exact.punchBag(0.25);
    EXPECT_EQ(exact.getLeakage(), 1.0);
}

TEST_F(SandBagTest, LeaksOnlyWhenMoreThanTenWholeMillisecondsHavePassed)
{
    Player hero;
    hero.punchBag(0.01);

    // 10999 us count as 10 whole milliseconds, which is not more than ten.
    advanceUs(10999);
    hero.tick({&hero});
    EXPECT_EQ(hero.getLeftSand(), 1000000);

    // Leaks at 11000 us in all, so the tick before must have left the clock running.
    advanceUs(1);
    hero.tick({&hero});
    EXPECT_EQ(hero.getLeftSand(), 999800);

    // The leak restarted the clock, so these 10 ms stand alone and are too few.
    advanceMs(10);
    hero.tick({&hero});
    EXPECT_EQ(hero.getLeftSand(), 999800);
}

TEST_F(SandBagTest, ASealedBagKeepsItsSandButRestartsTheLeakClock)
{
    Player hero;
    advanceMs(5000);
    hero.tick({&hero});
    EXPECT_EQ(hero.getLeftSand(), 1000000);
    // Otherwise the time spent sealed would count towards the first leak after a punch.
    EXPECT_EQ(hero.leakClock.getElapsedTime(), sf::Time::Zero);
}

TEST_F(SandBagTest, EveryBagImageIsShownThroughTheFirstImagesRectangle)
{
    level::replaceTexture("bag_3", {120, 80});
    Player hero;
    for (int i = 0; i < 35; ++i)
        hero.punchBag(0.01);
    hero.tick({&hero});
    EXPECT_EQ(hero.getBagSprite().getTexture(), &AssetManager::getTexture("bag_3"));
    // The 120 x 80 image does not shrink the rectangle, which stays as bag_0 set it.
    EXPECT_EQ(hero.getBagSprite().getTextureRect(), sf::IntRect(0, 0, 300, 300));
}

} // namespace
