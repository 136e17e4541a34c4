// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "Background.h"
#include "Finish.h"
#include "Ground.h"
#include "LevelFixture.h"
#include "Player.h"

#include <gtest/gtest.h>

namespace {

using SceneryTest = LevelTest;

// Checks where the ground strip, the backdrop and the finish post are drawn as the hero moves
// through the world. Each test sets up textures first, then builds the entities, sets the hero's
// worldX and ticks with a list in which the entities find the others they depend on. The two bands
// wrap round by their texture's width, while the post scrolls without wrapping. Positions stay at
// the origin until a tick places them.
struct OffsetCase {
    unsigned textureWidth;
    int heroX;
    float bandX;
};

class SceneryOffset : public LevelTest, public ::testing::WithParamInterface<OffsetCase> {};

// The remainder keeps the sign of -heroX, so the width must take part as a signed number: -130 %
// 64 is -2, while the same sum in 32-bit unsigned arithmetic would give 62.
TEST_P(SceneryOffset, IsTheTruncatingRemainderOfMinusHeroX)
{
    level::replaceTexture("ground_tile", {GetParam().textureWidth, 200});
    level::replaceTexture("background", {GetParam().textureWidth, 800});
    Player hero;
    hero.worldX = GetParam().heroX;
    Ground ground;
    Background backdrop;
    const EntityList list{&hero, &ground, &backdrop};

    ground.tick(list);
    backdrop.tick(list);

    // The heights fix the y values: 850 - 200 = 650 for the ground, and 650 - 763 = -113 for the
    // backdrop.
    EXPECT_EQ(ground.getSprite().getPosition(), sf::Vector2f(GetParam().bandX, 650.f));
    EXPECT_EQ(backdrop.getSprite().getPosition(), sf::Vector2f(GetParam().bandX, -113.f));
}

// A hero at 127 gives -63 and at 128 is back to 0. Left of the world's origin the offset turns
// positive: -70 gives 70 % 64 = 6.
INSTANTIATE_TEST_SUITE_P(Widths, SceneryOffset,
                         ::testing::Values(OffsetCase{256, 0, 0.f}, OffsetCase{256, 1, -1.f}, OffsetCase{64, 130, -2.f},
                                           OffsetCase{64, 128, 0.f}, OffsetCase{64, 127, -63.f},
                                           OffsetCase{64, -10, 10.f}, OffsetCase{64, -70, 6.f}));

TEST_F(SceneryTest, ATextureOfZeroWidthPlacesItsBandAtTheLeftEdge)
{
    // A remainder by zero is undefined in C++, so a width of 0 needs its own answer. The hero
    // stands at 130 to show that x is 0 whatever his place.
    level::replaceTexture("ground_tile", {0, 0});
    level::replaceTexture("background", {0, 0});
    Player hero;
    hero.worldX = 130;
    Ground ground;
    Background backdrop;
    const EntityList list{&hero, &ground, &backdrop};

    ground.tick(list);
    backdrop.tick(list);

    EXPECT_EQ(ground.getSprite().getPosition(), sf::Vector2f(0.f, 850.f));
    EXPECT_EQ(backdrop.getSprite().getPosition(), sf::Vector2f(0.f, 87.f));
}

TEST_F(SceneryTest, TheStripHangsFrom850AndTheBackdrop763AboveIt)
{
    for (unsigned height : {200u, 50u, 150u}) {
        level::replaceTexture("ground_tile", {256, height});
        Player hero;
        Ground ground;
        Background backdrop;
        const EntityList list{&hero, &ground, &backdrop};
        ground.tick(list);
        backdrop.tick(list);

        // Heights 200, 50 and 150 put the top at 650, 800 and 700: a taller tile grows upwards
        // from a fixed bottom edge.
        const float top = 850.f - static_cast<float>(height);
        EXPECT_EQ(ground.getSprite().getPosition().y, top) << height;
        EXPECT_EQ(backdrop.getSprite().getPosition().y, top - 763.f) << height;
    }
}

TEST_F(SceneryTest, BandsRepeatTheirTextureAcrossTheWindow)
{
    level::replaceTexture("ground_tile", {100, 40});
    level::replaceTexture("background", {1000, 700});
    Ground ground;
    Background backdrop;

    // 900 pixels show the 100-pixel tile nine times, and 2000 show the backdrop twice; SFML tiles
    // such a rectangle only if the texture is set to repeat.
    EXPECT_EQ(ground.getSprite().getTextureRect(), sf::IntRect(0, 0, 900, 40));
    EXPECT_EQ(backdrop.getSprite().getTextureRect(), sf::IntRect(0, 0, 2000, 700));
    EXPECT_TRUE(AssetManager::getTexture("ground_tile").isRepeated());
    EXPECT_TRUE(AssetManager::getTexture("background").isRepeated());
    EXPECT_EQ(ground.sceneryTexture, &AssetManager::getTexture("ground_tile"));
    EXPECT_EQ(backdrop.sceneryTexture, &AssetManager::getTexture("background"));
    EXPECT_EQ(ground.getSprite().getPosition(), sf::Vector2f(0.f, 0.f));
}

TEST_F(SceneryTest, WithoutTheActorsTheyNeedTheBandsStayPut)
{
    Player hero;
    Ground ground;
    Background backdrop;

    // The ground lacks the hero here, and the backdrop below lacks the ground.
    ground.tick({&ground, &backdrop});
    backdrop.tick({&hero, &backdrop});

    EXPECT_EQ(ground.getSprite().getPosition(), sf::Vector2f(0.f, 0.f));
    EXPECT_EQ(backdrop.getSprite().getPosition(), sf::Vector2f(0.f, 0.f));
}

struct PostCase {
    int heroX;
    float postX;
};

class FinishPost : public LevelTest, public ::testing::WithParamInterface<PostCase> {};

TEST_P(FinishPost, ScrollsWithTheHeroAtY145)
{
    Player hero;
    Finish post;
    // Before its first tick the sprite is not yet at the post's world place, 2000.
    EXPECT_EQ(post.getSprite().getPosition(), sf::Vector2f(0.f, 145.f));
    EXPECT_EQ(post.getX(), 2000);

    hero.worldX = GetParam().heroX;
    post.tick({&hero, &post});

    EXPECT_EQ(post.getSprite().getPosition(), sf::Vector2f(GetParam().postX, 145.f));
    EXPECT_EQ(post.getSprite().getGlobalBounds().width, 160.f);
}

// On screen the post stands at 2000 - heroX; once passed it goes on to negative x, as 2100 gives
// -100.
INSTANTIATE_TEST_SUITE_P(HeroPlaces, FinishPost,
                         ::testing::Values(PostCase{0, 2000.f}, PostCase{1200, 800.f}, PostCase{1205, 795.f},
                                           PostCase{2000, 0.f}, PostCase{2100, -100.f}));

} // namespace
