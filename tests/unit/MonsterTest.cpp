// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Monster.h"
#include "LevelFixture.h"
#include "Player.h"

#include <gtest/gtest.h>

namespace {

// The hero stays at world x 0, so the monster's screen x after a step is
// its worldX. The bag (90 x 90) is placed by hand where a case needs it.
class MonsterTest : public DuelTest {
protected:
    // Puts the monster at a screen place that its next step keeps.
    void placeMonster(float x, float y)
    {
        // worldX holds whole pixels while the sprite keeps fractions, so the two agree only for
        // whole coordinates such as the ones used here.
        monster->worldX = static_cast<int>(x);
        monster->entitySprite.setPosition(x, y);
    }
    void placeBag(float x, float y) { hero->bagSprite.setPosition(x, y); }
    sf::Vector2f position() const { return monster->getSprite().getPosition(); }
};

// Before the first tick the sprite still stands at screen x 0, although worldX is already 1000.
// The scale of 0.5 gives a width of 100.
TEST_F(MonsterTest, WaitsInMidAirAtWorldX1000)
{
    EXPECT_EQ(monster->getX(), 1000);
    EXPECT_EQ(monster->health, 5);
    EXPECT_EQ(position(), sf::Vector2f(0.f, 300.f));
    EXPECT_EQ(monster->getSprite().getScale(), sf::Vector2f(0.5f, 0.5f));
    EXPECT_EQ(monster->getSprite().getGlobalBounds().width, 100.f);
    EXPECT_EQ(monster->entityType(), "Monster");
}

// The bag's offset from the monster before one step, and the move expected of worldX and of the
// screen y.
struct ChaseCase {
    float bagDx;
    float bagDy;
    int worldDx;
    float dy;
};

class Chase : public MonsterTest, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(Chase, ClosesInTwoPixelsPerAxisOnlyWhenTheBagIsNear)
{
    placeMonster(100.f, 300.f);
    placeBag(100.f + GetParam().bagDx, 300.f + GetParam().bagDy);

    monster->tick(list);

    EXPECT_EQ(monster->getX(), 100 + GetParam().worldDx);
    EXPECT_EQ(position(), sf::Vector2f(100.f + static_cast<float>(GetParam().worldDx), 300.f + GetParam().dy));
}

// The horizontal reach is under 500 either way: 499.9 starts a chase, 500 does not. An offset of 0
// moves the monster left on the x axis but leaves y alone. A step is a full 2 pixels even when the
// bag is only 0.5 away.
INSTANTIATE_TEST_SUITE_P(BagOffsets, Chase,
                         ::testing::Values(ChaseCase{499.9f, 40.f, 2, 2.f}, ChaseCase{500.f, 40.f, 0, 0.f},
                                           ChaseCase{-500.f, -40.f, 0, 0.f}, ChaseCase{-499.9f, -40.f, -2, -2.f},
                                           ChaseCase{0.f, 0.f, -2, 0.f}, ChaseCase{1.f, -0.5f, 2, -2.f},
                                           ChaseCase{-300.f, 0.f, -2, 0.f}));

TEST_F(MonsterTest, TakesOneChaseStepBeforeItsFirstPlacement)
{
    // The first chase measures from the sprite, still at screen x 0, so the bag counts as near and
    // to the right: 1000 + 2 = 1002 and 300 - 2 = 298.
    hero->tick(list);
    monster->tick(list);
    EXPECT_EQ(monster->getX(), 1002);
    EXPECT_EQ(position(), sf::Vector2f(1002.f, 298.f));
}

TEST_F(MonsterTest, PunchesOnlyAfterMoreThanAWholeSecond)
{
    placeBag(38.f, 250.f);
    placeMonster(38.f, 250.f);

    // The wait counts in whole milliseconds: 1,000,999 us is still 1000, and one more microsecond
    // makes it 1001. Each punch starts the wait anew, so 1000 ms after the first brings nothing
    // and 1001 ms brings the second.
    advanceUs(1000999);
    monster->tick(list);
    EXPECT_EQ(hero->getLeakage(), 0.0);

    advanceUs(1);
    monster->tick(list);
    EXPECT_EQ(hero->getLeakage(), 0.01);

    advanceMs(1000);
    monster->tick(list);
    EXPECT_EQ(hero->getLeakage(), 0.01);

    advanceMs(1);
    monster->tick(list);
    EXPECT_EQ(hero->getLeakage(), 0.02);
}

TEST_F(MonsterTest, ABagThatOnlyTouchesIsNotPunched)
{
    // The bag spans 38 to 128, so the edges meet without overlapping. The wait is long over and
    // cannot be what holds the punch back.
    placeBag(38.f, 250.f);
    placeMonster(128.f, 250.f);
    advanceMs(5000);
    monster->tick(list);
    EXPECT_EQ(hero->getLeakage(), 0.0);
}

TEST_F(MonsterTest, VanishesForGoodAtZeroHealth)
{
    placeBag(38.f, 250.f);
    placeMonster(38.f, 250.f);
    for (int hit = 0; hit < 5; ++hit)
        monster->damage(1);
    // Long enough for a punch, so the unchanged leakage comes from the defeat and not from the
    // wait.
    advanceMs(5000);

    monster->tick(list);

    EXPECT_EQ(monster->getSprite().getScale(), sf::Vector2f(0.f, 0.f));
    EXPECT_EQ(monster->getSprite().getGlobalBounds().width, 0.f);
    EXPECT_EQ(monster->getX(), 38);
    EXPECT_EQ(hero->getLeakage(), 0.0);

    // A moved hero would shift the screen place of a living monster; the vanished one is no longer
    // placed at all.
    hero->worldX = 300;
    monster->tick(list);
    EXPECT_EQ(position(), sf::Vector2f(38.f, 250.f));
}

TEST_F(MonsterTest, OneBigBlowDefeatsItJustTheSame)
{
    // Health may skip zero and go to 5 - 7 = -2, so defeat has to cover negative values too.
    monster->damage(7);
    EXPECT_EQ(monster->health, -2);
    monster->tick(list);
    EXPECT_EQ(monster->getSprite().getScale(), sf::Vector2f(0.f, 0.f));
}

TEST_F(MonsterTest, WithoutAHeroItStaysWhereItIs)
{
    // The monster knows the hero only through the list it is given. Without one it neither chases
    // nor gets a screen place, so the sprite stays at x 0.
    monster->tick({monster.get()});
    EXPECT_EQ(monster->getX(), 1000);
    EXPECT_EQ(position(), sf::Vector2f(0.f, 300.f));
}

} // namespace
