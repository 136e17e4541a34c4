// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "LevelFixture.h"
#include "Monster.h"
#include "Player.h"

#include <gtest/gtest.h>

namespace {

// A fresh monster (100 x 100 at (0, 300)) overlaps the hero.
class AttackTest : public DuelTest {
protected:
    // Moves the sprite directly, without a tick of the monster, so the hero's next tick meets it
    // exactly here.
    void placeMonster(float x, float y) { monster->entitySprite.setPosition(x, y); }
    const sf::Texture* image() const { return hero->getSprite().getTexture(); }
    // Images are compared by address, since the hero's sprite points at the store's own texture.
    static const sf::Texture* texture(const char* key) { return &AssetManager::getTexture(key); }
};

TEST_F(AttackTest, StartsOnlyWhenNoAttackRuns)
{
    for (int running : {1, 5, 10}) {
        hero->attackTicks = running;
        hero->attack();
        EXPECT_EQ(hero->attackTicks, running);
    }
    // Both values mean idle: an attack that runs out ends at 0, one that hits ends at -1.
    for (int idle : {0, -1}) {
        hero->attackTicks = idle;
        hero->attack();
        EXPECT_EQ(hero->attackTicks, 10);
    }
}

TEST_F(AttackTest, AMissLastsTenStepsWithTheAttackImageInNine)
{
    // Far enough to the right that no step of the attack reaches it.
    placeMonster(600.f, 300.f);
    hero->attack();
    for (int step = 1; step <= 10; ++step) {
        hero->tick(list);
        EXPECT_EQ(hero->attackTicks, 10 - step);
        // Steps 1 to 9 leave 9 to 1 ticks and show the attack image; step 10 leaves 0 and shows
        // the plain one again.
        EXPECT_EQ(image(), step < 10 ? texture("tomblin_attack") : texture("tomblin")) << "step " << step;
    }
    EXPECT_EQ(monster->health, 5);
}

TEST_F(AttackTest, AHitCostsOnePointAndEndsTheAttackAtOnce)
{
    hero->attack();
    hero->tick(list);
    EXPECT_EQ(monster->health, 4);
    EXPECT_EQ(hero->attackTicks, -1);
    EXPECT_EQ(image(), texture("tomblin"));
    // The two still overlap, so a second loss of health here would mean that the attack had gone
    // on.
    hero->tick(list);
    EXPECT_EQ(monster->health, 4);
}

TEST_F(AttackTest, EdgesThatOnlyTouchAreNoHit)
{
    placeMonster(200.f, 300.f);
    hero->attack();
    hero->tick(list);
    EXPECT_EQ(monster->health, 5);

    // Half a pixel of overlap is enough. The attack begun above still has nine ticks left, so it
    // needs no new start.
    placeMonster(199.5f, 300.f);
    hero->tick(list);
    EXPECT_EQ(monster->health, 4);
}

TEST_F(AttackTest, UsesTheHerosPlaceAfterThisStepsJump)
{
    // The monster's top edge at 385 overlaps the hero's feet at 388 until
    // the hero rises 6.5 px.
    placeMonster(100.f, 385.f);
    hero->jump(list);
    hero->attack();
    hero->tick(list);
    // The rise takes the feet from 388 to 381.5, above the monster's top edge at 385; a check
    // against the old place would have hit.
    EXPECT_EQ(monster->health, 5);
    EXPECT_EQ(hero->attackTicks, 9);
}

TEST_F(AttackTest, ADefeatedMonsterCannotBeHit)
{
    monster->damage(5);
    monster->tick(list);
    hero->attack();
    hero->tick(list);
    EXPECT_EQ(monster->health, 0);
    // A hit would have left -1; 9 shows that the attack goes on as a miss.
    EXPECT_EQ(hero->attackTicks, 9);
}

TEST_F(AttackTest, RunsItsCourseWhenNoMonsterIsAround)
{
    hero->attack();
    // The list holds the hero alone, so this also shows that he is no target of his own attack.
    hero->tick({hero.get()});
    EXPECT_EQ(hero->attackTicks, 9);
    EXPECT_EQ(image(), texture("tomblin_attack"));
}

} // namespace
