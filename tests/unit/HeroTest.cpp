// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "Finish.h"
#include "Ground.h"
#include "LevelFixture.h"
#include "Player.h"

#include <gtest/gtest.h>

namespace {

// With the fixture's 200 px ground tile the strip's top edge is at 650 and
// the ground line at 687; the hero is 288 px tall and starts at y 100.
class HeroTest : public LevelTest {
protected:
    void SetUp() override
    {
        // The hero is given the address of finished, and the list holds plain pointers to actors
        // the fixture owns. There is no monster in it, so nothing here can hurt or block the hero.
        LevelTest::SetUp();
        hero = std::make_unique<Player>(&finished);
        ground = std::make_unique<Ground>();
        post = std::make_unique<Finish>();
        list = {hero.get(), post.get(), ground.get()};
    }

    // One step in roster order: the hero first, then the actors it reads.
    void step()
    {
        // Ticking first, the hero sees the post and the strip where the previous step left them,
        // and in the very first step where they were built.
        hero->tick(list);
        post->tick(list);
        ground->tick(list);
    }
    void land()
    {
        // The first step is forced because the strip starts at the top, where inAir() is false and
        // the loop would end at once. The bound of 100 is ample for the usual 56 steps.
        for (int i = 0; i < 100 && (i == 0 || hero->inAir(ground->getSprite())); ++i)
            step();
    }
    float heroY() const { return hero->getSprite().getPosition().y; }
    const sf::Texture* image() const { return hero->getSprite().getTexture(); }
    // Images are compared by address, so two textures with the same pixels still count as
    // different.
    static const sf::Texture* texture(const char* key) { return &AssetManager::getTexture(key); }

    bool finished = false;
    std::unique_ptr<Player> hero;
    std::unique_ptr<Ground> ground;
    std::unique_ptr<Finish> post;
    EntityList list;
};

TEST_F(HeroTest, StartsStandingStillAtItsPlace)
{
    // The rectangle of 500 x 960 at scale 0.3 makes the hero 150 x 288 px on screen, x 50 to 200
    // and y 100 to 388; the numbers in the tests below build on this.
    Player fresh;
    EXPECT_EQ(fresh.getSprite().getPosition(), sf::Vector2f(50.f, 100.f));
    EXPECT_EQ(fresh.getSprite().getScale(), sf::Vector2f(0.3f, 0.3f));
    EXPECT_EQ(fresh.getSprite().getTexture(), texture("tomblin"));
    EXPECT_EQ(fresh.getSprite().getTextureRect(), sf::IntRect(0, 0, 500, 960));
    EXPECT_EQ(fresh.getX(), 0);
    EXPECT_EQ(fresh.moveDirection, Player::Idle);
    EXPECT_EQ(fresh.jumpTicks, 0);
    EXPECT_EQ(fresh.attackTicks, 0);
    EXPECT_EQ(fresh.walkTicks, 0);
    EXPECT_EQ(fresh.finishedFlag, nullptr);
    EXPECT_EQ(fresh.entityType(), "Player");
    EXPECT_EQ(hero->finishedFlag, &finished);
}

TEST_F(HeroTest, StandsInTheFirstStepWhileTheStripIsStillAtTheTop)
{
    // With the strip at y 0 the ground line is at 37, far above the feet at 388, so the hero
    // counts as standing.
    step();
    EXPECT_EQ(heroY(), 100.f);
}

TEST_F(HeroTest, FallsToTheGroundLineAndStops)
{
    // Puts the strip in its place beforehand, so that the first step already falls. After 54 falls
    // the feet are at 685, still short of 687, and one more is due.
    ground->tick(list);
    int falls = 0;
    while (hero->inAir(ground->getSprite()) && falls < 200) {
        step();
        ++falls;
    }
    // 388 + 55 * 5.5 = 690.5: the last fall step is never shortened.
    EXPECT_EQ(falls, 55);
    EXPECT_EQ(heroY(), 402.5f);
    // A further step does not pull the hero back up the 3.5 px it has sunk below the line.
    step();
    EXPECT_EQ(heroY(), 402.5f);
    EXPECT_EQ(image(), texture("tomblin"));
}

TEST_F(HeroTest, FeetExactlyOnTheLineCountAsStanding)
{
    // The ground line is 37 px below the strip's top. With the strip at 351 it meets the feet at
    // 388 exactly; half a pixel lower, at 388.5, the hero is in the air. Halves are exact in a
    // float, so the edge can be tested.
    sf::Sprite strip = ground->getSprite();
    strip.setPosition(0.f, 388.f - 37.f);
    EXPECT_FALSE(hero->inAir(strip));
    strip.setPosition(0.f, 388.f - 36.5f);
    EXPECT_TRUE(hero->inAir(strip));
}

TEST_F(HeroTest, JumpsTwentyStepsUpThenFallsBackShowingTheJumpImage)
{
    land();
    ASSERT_EQ(heroY(), 402.5f);
    hero->jump(list);
    ASSERT_EQ(hero->jumpTicks, 20);

    int jumpImageSteps = 0;
    float highest = heroY();
    // The first step is taken before the image is tested, because jump() sets the counter and the
    // image follows in the tick. y grows downwards, so the highest point is the smallest y.
    for (step(); image() == texture("tomblin_jump") && jumpImageSteps < 200; step()) {
        ++jumpImageSteps;
        highest = std::min(highest, heroY());
    }

    EXPECT_EQ(highest, 402.5f - 130.f);
    // From 272.5 the feet (560.5) reach the ground line 687 after 23 falls,
    // exactly on it; the landing step still shows the jump image.
    EXPECT_EQ(jumpImageSteps, 20 + 23);
    // The resting height depends on where the fall began: 272.5 + 23 * 5.5 = 399, which is 3.5 px
    // above the first landing at 402.5.
    EXPECT_EQ(heroY(), 399.f);
    EXPECT_EQ(image(), texture("tomblin"));
}

TEST_F(HeroTest, JumpIsIgnoredInTheAirAndRestartsWhileStanding)
{
    land();
    hero->jump(list);
    for (int i = 0; i < 19; ++i)
        step();
    ASSERT_EQ(hero->jumpTicks, 1);
    hero->jump(list);
    EXPECT_EQ(hero->jumpTicks, 1);
    // The first step uses up the last jump tick and the second one falls, so this jump is refused
    // with the counter at 0, not just during the rise.
    step();
    step();
    hero->jump(list);
    EXPECT_EQ(hero->jumpTicks, 0);

    land();
    // A counter set by hand while the hero stands shows that the ground decides, not the counter:
    // a jump left at 5 starts again from 20.
    hero->jumpTicks = 5;
    hero->jump(list);
    EXPECT_EQ(hero->jumpTicks, 20);
}

TEST_F(HeroTest, WalksFivePixelsAStepWhileItsScreenXStays)
{
    land();
    for (int i = 0; i < 3; ++i) {
        // A direction lasts for one tick, which sets it back to Idle, so every walking step needs
        // its own move().
        hero->move(Player::Right);
        step();
    }
    EXPECT_EQ(hero->getX(), 15);
    hero->move(Player::Left);
    step();
    EXPECT_EQ(hero->getX(), 10);
    EXPECT_EQ(hero->getSprite().getPosition().x, 50.f);
    EXPECT_EQ(hero->moveDirection, Player::Idle);
}

TEST_F(HeroTest, LeftAtTheLevelStartStaysButStillWobbles)
{
    land();
    // The limit at 0 stops the position, not the walk. In play the game drops the left key there,
    // so this is seen when move() is called directly.
    hero->move(Player::Left);
    step();
    EXPECT_EQ(hero->getX(), 0);
    EXPECT_EQ(hero->walkTicks, 1);
    // SFML reports angles from 0 up to 360, so a tilt of -5 degrees reads as 355.
    EXPECT_EQ(hero->getSprite().getRotation(), 355.f);
}

TEST_F(HeroTest, WobblesTwentyStepsEachWayAndTheBagTurnsAlong)
{
    land();
    // The wobble repeats after 40 steps: 1 to 20 lean one way, 21 to 40 the other, and 41 starts
    // over. The step after the loop has no move() and resets both the counter and the angles.
    for (int walked = 1; walked <= 41; ++walked) {
        hero->move(Player::Right);
        step();
        const float expected = (walked <= 20 || walked == 41) ? 355.f : 5.f;
        EXPECT_EQ(hero->getSprite().getRotation(), expected) << "step " << walked;
        EXPECT_EQ(hero->getBagSprite().getRotation(), expected) << "step " << walked;
    }
    step();
    EXPECT_EQ(hero->walkTicks, 0);
    EXPECT_EQ(hero->getSprite().getRotation(), 0.f);
    EXPECT_EQ(hero->getBagSprite().getRotation(), 0.f);
}

TEST_F(HeroTest, WalkingInTheAirCountsButDoesNotWobble)
{
    // Without this tick the strip would still be at the top, and the hero would count as standing
    // and wobble.
    ground->tick(list);
    ASSERT_TRUE(hero->inAir(ground->getSprite()));
    hero->move(Player::Right);
    step();
    EXPECT_EQ(hero->getX(), 5);
    EXPECT_EQ(hero->walkTicks, 1);
    EXPECT_EQ(hero->getSprite().getRotation(), 0.f);
}

TEST_F(HeroTest, JumpingAndWalkingInOneStep)
{
    land();
    const float before = heroY();
    hero->jump(list);
    hero->move(Player::Right);
    step();
    EXPECT_EQ(heroY(), before - 6.5f);
    EXPECT_EQ(hero->getX(), 5);
    // The step started on the ground, so the wobble shows.
    EXPECT_EQ(hero->getSprite().getRotation(), 355.f);
}

TEST_F(HeroTest, CarriesTheBagAtTheHipAfterItsOwnMotion)
{
    // The strip is put down first so that the step moves the hero, by 5.5 px; a bag placed before
    // the fall would hang that much too high.
    ground->tick(list);
    step();
    const sf::Vector2f hip = hero->getSprite().getPosition() + sf::Vector2f(-12.f, 150.f);
    EXPECT_EQ(hero->getBagSprite().getPosition(), hip);
    EXPECT_EQ(heroY(), 105.5f);
}

struct FinishCase {
    int heroX;
    bool touches;
};

class FinishTest : public HeroTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTest, RaisesTheFlagOnlyOnOverlap)
{
    hero->worldX = GetParam().heroX;
    // The post ticks before the hero here, the reverse of step(), so the hero meets it at the
    // place worked out from this heroX and not one step late.
    post->tick(list);
    hero->tick(list);
    EXPECT_EQ(finished, GetParam().touches);
    EXPECT_EQ(hero->getX(), GetParam().heroX);
}

// The post (160 px wide) is at screen x 2000 - heroX; the hero spans 50..200.
INSTANTIATE_TEST_SUITE_P(Places, FinishTest,
                         ::testing::Values(FinishCase{0, false}, FinishCase{1800, false}, FinishCase{1801, true},
                                           FinishCase{2000, true}, FinishCase{2109, true}, FinishCase{2110, false}));

TEST_F(HeroTest, AHeroWithoutAFlagTouchesThePostHarmlessly)
{
    Player flagless;
    // At 2000 the post stands at screen x 0 to 160, over the hero, so the tick does reach the
    // touch with finishedFlag null.
    flagless.worldX = 2000;
    post->tick({&flagless, post.get()});
    flagless.tick({&flagless, post.get(), ground.get()});
    EXPECT_EQ(flagless.getX(), 2000);
}

TEST_F(HeroTest, TicksAndJumpsWithoutTheActorsItReads)
{
    Player alone(&finished);
    // With no ground in the list the hero counts as standing, so the jump is accepted and the tick
    // lifts it 6.5 px, from 100 to 93.5.
    alone.jump({&alone});
    EXPECT_EQ(alone.jumpTicks, 20);
    alone.attack();
    alone.tick({&alone});
    EXPECT_EQ(alone.getSprite().getPosition(), sf::Vector2f(50.f, 93.5f));
    EXPECT_EQ(alone.attackTicks, 9);
    EXPECT_FALSE(finished);
}

TEST_F(HeroTest, ShowsEveryImageThroughTheStandingImagesRectangle)
{
    // One image is larger and one smaller than the standing one. The size on screen comes from the
    // rectangle times the scale, so it stays 150 x 288 either way.
    level::replaceTexture("tomblin_jump", {700, 1200});
    level::replaceTexture("tomblin_attack", {300, 500});
    Player hero2;
    hero2.jump({&hero2});
    hero2.tick({&hero2});
    EXPECT_EQ(hero2.getSprite().getTexture(), texture("tomblin_jump"));
    EXPECT_EQ(hero2.getSprite().getTextureRect(), sf::IntRect(0, 0, 500, 960));
    // The jump still has 19 ticks to go, so this also shows that the attack image wins over the
    // jump image.
    hero2.attack();
    hero2.tick({&hero2});
    EXPECT_EQ(hero2.getSprite().getTexture(), texture("tomblin_attack"));
    EXPECT_EQ(hero2.getSprite().getGlobalBounds().width, 150.f);
    EXPECT_EQ(hero2.getSprite().getGlobalBounds().height, 288.f);
}

using HeroDeathTest = HeroTest;

// gtest runs suites whose names end in DeathTest before the others, hence the alias.
TEST_F(HeroDeathTest, EveryHeroImageIsNeededFromTheFirstStep)
{
    AssetManager::textures.erase("tomblin_attack");
    // The tick runs in a child process, so its exit with code 1 does not end the test program. The
    // hero is not attacking, yet the missing attack image is already fatal.
    EXPECT_EXIT(hero->tick(list), ::testing::ExitedWithCode(1), "missing texture \"tomblin_attack\"");
}

} // namespace
