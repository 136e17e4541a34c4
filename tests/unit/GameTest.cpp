// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Game.h"
#include "LevelFixture.h"
#include "PixelDifference.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>

#include <gtest/gtest.h>

namespace {

// sand counts ten-thousandths of a percent, so 1000000 shows as 100% and 50000 as 5%. leakage is a
// fraction taken off full health: 0.25 leaves 75%.
struct StatusCase {
    int sand;
    double leakage;
    float seconds;
    const char* text;
};

class StatusString : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusString, ShowsSixSignificantDigitsAndWholeSeconds)
{
    EXPECT_EQ(statusString(GetParam().sand, GetParam().leakage, sf::seconds(GetParam().seconds)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, StatusString,
                         ::testing::Values(StatusCase{1000000, 0.0, 0.4f, "Sand: 100%\nBag health: 100%\nTime: 0"},
                                           StatusCase{999999, 0.0, 0.f, "Sand: 99.9999%\nBag health: 100%\nTime: 0"},
                                           StatusCase{50000, 0.25, 0.f, "Sand: 5%\nBag health: 75%\nTime: 0"},
                                           StatusCase{5, 1.0, 0.f, "Sand: 0.0005%\nBag health: 0%\nTime: 0"},
                                           StatusCase{0, 0.123456789, 0.f, "Sand: 0%\nBag health: 87.6543%\nTime: 0"},
                                           StatusCase{1, 0.01, 59.99f, "Sand: 0.0001%\nBag health: 99%\nTime: 59"},
                                           StatusCase{999800, 0.0, 60.f, "Sand: 99.98%\nBag health: 100%\nTime: 60"}));

class GameTest : public LevelTest {
protected:
    void SetUp() override
    {
        // The level fixture goes first, so that the Game is built on its small coloured textures
        // and its hand-moved clock.
        LevelTest::SetUp();
        game = std::make_unique<Game>();
    }
    // Calls step() directly, past the clock gate in update(), so no time has to pass between
    // steps; a test that cares about time advances the clock itself.
    void steps(int count, Keys keys = {})
    {
        for (int i = 0; i < count; ++i)
            game->step(keys);
    }
    // The hero needs 56 steps to come to rest: one in which the ground strip is still at the top,
    // then 55 falls of 5.5 px. The other four are spare.
    void land() { steps(60); }
    sf::Image frame()
    {
        sf::RenderTexture target;
        target.create(800, 800);
        game->draw(target);
        // SFML finishes the picture in display(); the texture read before it would not be reliably
        // complete or the right way up.
        target.display();
        return target.getTexture().copyToImage();
    }

    std::unique_ptr<Game> game;
};

// The order matters beyond drawing: actors are stepped in it, so the hero reads the others where
// their previous step left them. The pointer checks show that the roster refers to the game's own
// actors and not to copies.
TEST_F(GameTest, BuildsTheRosterInItsFixedOrder)
{
    std::vector<std::string> types;
    for (Entity* entity : game->entities)
        types.push_back(entity->entityType());
    EXPECT_EQ(types, (std::vector<std::string>{"Player", "Monster", "Finish", "Ground", "Background"}));
    EXPECT_EQ(game->entities[0], &game->hero);
    EXPECT_EQ(game->entities[1], game->monster.get());
    EXPECT_EQ(game->entities[2], game->finish.get());
    EXPECT_FALSE(game->levelFinished);
}

TEST_F(GameTest, TheStatusTextAppearsWithTheFirstStep)
{
    EXPECT_EQ(game->statusText.getString(), "");
    EXPECT_EQ(game->statusText.getPosition(), sf::Vector2f(10.f, 10.f));
    EXPECT_EQ(game->statusText.getCharacterSize(), 30u);
    EXPECT_EQ(game->statusText.getFillColor(), sf::Color::Black);

    // Time is counted from the making of the Game and cut to whole seconds: 400 ms shows 0, and
    // 400 + 1600 = 2000 ms shows 2.
    advanceMs(400);
    steps(1);
    EXPECT_EQ(game->statusText.getString(), "Sand: 100%\nBag health: 100%\nTime: 0");
    advanceMs(1600);
    steps(1);
    EXPECT_EQ(game->statusText.getString(), "Sand: 100%\nBag health: 100%\nTime: 2");
}

TEST_F(GameTest, StepsOnlyWhenMoreThanElevenWholeMillisecondsHavePassed)
{
    // 11999 us is 11 whole milliseconds, which is not more than 11. The refused update must leave
    // stepClock running, or the single microsecond that follows could not bring it to 12 ms.
    advanceUs(11999);
    EXPECT_FALSE(game->update({}));
    advanceUs(1);
    EXPECT_TRUE(game->update({}));
    EXPECT_FALSE(game->update({}));
    EXPECT_EQ(game->stepClock.getElapsedTime(), sf::Time::Zero);

    // A long stall is worth exactly one step.
    advanceMs(10000);
    EXPECT_TRUE(game->update({}));
    EXPECT_FALSE(game->update({}));
    // gameClock is not restarted by a step: 12 ms before the first one plus the stall of 10000 ms.
    EXPECT_EQ(game->gameClock.getElapsedTime(), sf::milliseconds(10012));
}

// One step from startX with the given arrows held; walkTicks tells a walk that was passed on to
// the hero from one the game dropped.
struct CommandCase {
    bool right;
    bool left;
    int startX;
    int endX;
    int walkTicks;
};

// GameTest is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class WalkingCommand : public GameTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(WalkingCommand, RightWinsAloneLeftStopsAtTheStartBothCancel)
{
    game->hero.worldX = GetParam().startX;
    Keys keys;
    keys.right = GetParam().right;
    keys.left = GetParam().left;
    game->step(keys);
    EXPECT_EQ(game->hero.getX(), GetParam().endX);
    EXPECT_EQ(game->hero.walkTicks, GetParam().walkTicks);
}

// At x 0 or below, the left key never reaches the hero: walkTicks stays 0, whereas
// Player::move(Left) at 0 counts a walking step (see HeroTest). Right still works from below 0, as
// -20 to -15 shows.
INSTANTIATE_TEST_SUITE_P(Arrows, WalkingCommand,
                         ::testing::Values(CommandCase{true, false, 0, 5, 1}, CommandCase{true, false, -20, -15, 1},
                                           CommandCase{false, true, 5, 0, 1}, CommandCase{false, true, 0, 0, 0},
                                           CommandCase{false, true, -5, -5, 0}, CommandCase{true, true, 10, 10, 0},
                                           CommandCase{false, false, 10, 10, 0}));

TEST_F(GameTest, JumpAndAttackInOneStep)
{
    // A jump is ignored in the air, so the hero must stand first. The counters are read after the
    // same step has already used one tick, hence 19 of the jump's 20.
    land();
    Keys keys;
    keys.z = true;
    keys.x = true;
    game->step(keys);
    EXPECT_EQ(game->hero.jumpTicks, 19);
    EXPECT_EQ(game->hero.attackTicks, 9);
}

TEST_F(GameTest, FiveHitsWithTheAttackKeyHeldDefeatTheMonster)
{
    // The hero meets the monster where the monster's own last step put it.
    game->monster->worldX = 100;
    steps(1);
    Keys attack;
    attack.x = true;
    // Each step with the key held costs the monster one health, with no pause between hits, so
    // five steps take it from 5 to 0.
    for (int health = 4; health >= 0; --health) {
        game->step(attack);
        EXPECT_EQ(game->monster->health, health);
    }
    // The vanishing, a scale of 0, is looked for one step after health has reached 0.
    steps(1, attack);
    EXPECT_EQ(game->monster->getSprite().getScale(), sf::Vector2f(0.f, 0.f));
}

TEST_F(GameTest, ReachingThePostRaisesTheFlagAndTheLevelGoesOn)
{
    // Before its first step the post still stands at screen x 0, over the
    // hero, so the very first step raises the flag; nothing reads it.
    steps(1);
    EXPECT_TRUE(game->levelFinished);
    // Lowered by hand, so that the loop below ends on the real arrival and not on the flag of the
    // first step.
    game->levelFinished = false;

    Keys right;
    right.right = true;
    int walked = 0;
    // At 5 px a step the arrival takes 362 steps; the bound of 1000 ends the loop if the flag
    // never rises.
    while (!game->levelFinished && walked < 1000) {
        game->step(right);
        ++walked;
    }
    // The hero sees the post where the previous step left it: 2000 - 1800
    // only touches its right edge at screen x 200.
    EXPECT_EQ(game->hero.getX(), 1810);
    // The raised flag does not hold the hero back: five more steps add 25 px to 1810.
    steps(5, right);
    EXPECT_TRUE(game->levelFinished);
    EXPECT_EQ(game->hero.getX(), 1835);
}

TEST_F(GameTest, DrawsTheLayersFromBackToFront)
{
    land();
    // Far from the bag, the monster only takes its screen x from worldX.
    game->monster->worldX = 70;
    // With its top at y 350 the monster stands out above the hero, whose top is at 402.5, so both
    // a bare and a covered part of it can be sampled.
    game->monster->entitySprite.setPosition(1000.f, 350.f);
    steps(1);
    ASSERT_EQ(game->hero.getSprite().getPosition(), sf::Vector2f(50.f, 402.5f));
    ASSERT_EQ(game->monster->getSprite().getPosition(), sf::Vector2f(70.f, 350.f));

    // The samples follow from the positions: the hero covers x 50 to 200 and y 402.5 to 690.5, the
    // bag starts at (38, 552.5), and the ground strip at y 650 hides the hero's feet.
    const sf::Image shot = frame();
    EXPECT_EQ(shot.getPixel(700, 200), level::backgroundColour);
    EXPECT_EQ(shot.getPixel(100, 370), level::monsterColour);
    EXPECT_EQ(shot.getPixel(100, 420), level::heroColour) << "hero over monster";
    EXPECT_EQ(shot.getPixel(60, 600), level::bagColour) << "bag over hero";
    EXPECT_EQ(shot.getPixel(150, 600), level::heroColour);
    EXPECT_EQ(shot.getPixel(150, 670), level::groundColour) << "ground over hero";

    // Any black pixel in the text's area will do, since where the strokes fall depends on the
    // font. This proves the text only because the backdrop covers the area; where it is missing,
    // the cleared target is black too.
    bool textDrawn = false;
    for (unsigned y = 10; y < 130 && !textDrawn; ++y)
        for (unsigned x = 10; x < 300 && !textDrawn; ++x)
            textDrawn = shot.getPixel(x, y) == sf::Color::Black;
    EXPECT_TRUE(textDrawn);

    // Drawing takes copies of the sprites and changes no actor: they stand
    // where they stood, and the next frame is the same.
    EXPECT_EQ(game->hero.getSprite().getPosition(), sf::Vector2f(50.f, 402.5f));
    EXPECT_EQ(game->monster->getSprite().getPosition(), sf::Vector2f(70.f, 350.f));
    const sf::Image again = frame();
    EXPECT_EQ(rgbaDifference(shot.getPixelsPtr(), again.getPixelsPtr(), 800 * 800 * 4).largest, 0u);
}

TEST_F(GameTest, DrawsThePostOverTheMonsterAndUnderTheHero)
{
    // The post lands at 2000 - 1900 = 100 and reaches to 260, while the hero ends at 200. No
    // landing is needed: in its first step the hero still stands at y 100 to 388, which includes
    // the sampled row 300.
    game->hero.worldX = 1900;
    game->monster->worldX = 2100;
    steps(1);
    ASSERT_EQ(game->finish->getSprite().getPosition(), sf::Vector2f(100.f, 145.f));

    const sf::Image shot = frame();
    // At x 180 hero and post overlap, at 230 the hero has ended and post and monster overlap, and
    // 280 is past the post.
    EXPECT_EQ(shot.getPixel(180, 300), level::heroColour);
    EXPECT_EQ(shot.getPixel(230, 300), level::finishColour) << "post over monster";
    EXPECT_EQ(shot.getPixel(280, 300), level::monsterColour);
}

TEST_F(GameTest, ANarrowBackdropLeavesTheClearedBlackShowing)
{
    level::replaceTexture("background", {300, 800}, level::backgroundColour);
    // The Game from SetUp was made before the texture was replaced, so a new one is built on the
    // narrow backdrop.
    game = std::make_unique<Game>();
    steps(1);
    const sf::Image shot = frame();
    // The backdrop's right edge lies between the two samples, so the 300 px image is drawn
    // stretched, yet not to the full 800.
    EXPECT_EQ(shot.getPixel(550, 300), level::backgroundColour);
    EXPECT_EQ(shot.getPixel(650, 300), sf::Color::Black);
}

} // namespace
