// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The first frames of the level: window, scenery, the hero's landing spot
// and the order in which the layers cover each other.

#include "GameSession.h"
#include "GameWindow.h"
#include "Level.h"
#include "Screenshot.h"

namespace e2e {
namespace {

using StartTest = LevelTest;

TEST_F(StartTest, WindowOf800By800ShowsBackdropAtXZeroAndGroundTopAt850MinusItsHeight)
{
    startGame();
    GameWindow& window = game().window();
    EXPECT_EQ(window.title(), "Korvandi");
    EXPECT_EQ(window.geometry(), (Box{0, 0, 800, 800}));
    const int groundTop = layout.groundTop();     // 780
    const int backdropTop = layout.backdropTop(); // 17
    const int backdropWidth = static_cast<int>(layout.backdropWidth);
    // The first frame after the first step (before it the strip sits at y 0).
    const Screenshot shot = game().lastFrame();
    ASSERT_EQ(shot.width(), 800);
    ASSERT_EQ(shot.height(), 800);

    // Ground strip: top edge exactly at 850 - 70, down to the window's edge,
    // the tile's marker column at x 0 and every 400 px after it.
    EXPECT_NE(shot.at(200, groundTop - 1), paint::ground);
    EXPECT_EQ(shot.boundsOf(paint::ground, {0, 700, 800, 800}), (Box{1, groundTop, 800, 800}));
    for (int x : {0, 400})
        EXPECT_EQ(shot.count(paint::groundMarker, {x, groundTop, x + 1, 800}), 800 - groundTop) << "x " << x;
    EXPECT_EQ(shot.count(paint::groundMarker, {0, 0, 800, 800}), 2 * (800 - groundTop));

    // Backdrop: texture repeated twice from x 0, top edge 87 - 70.
    const Box backdrop{0, backdropTop, 2 * backdropWidth, backdropTop + static_cast<int>(layout.backdropHeight)};
    EXPECT_EQ(shot.at(200, backdrop.top), paint::backdrop);
    EXPECT_EQ(shot.at(200, backdrop.top - 1), paint::black);
    EXPECT_EQ(shot.at(200, backdrop.bottom - 1), paint::backdrop);
    EXPECT_EQ(shot.at(200, backdrop.bottom), paint::black);
    EXPECT_EQ(shot.at(backdrop.right - 1, 300), paint::backdrop);
    EXPECT_EQ(shot.at(backdrop.right, 300), paint::black);
    EXPECT_EQ(shot.firstInRow(paint::backdropMarker, 300, 0, 800), 0);
    EXPECT_EQ(shot.firstInRow(paint::backdropMarker, 300, 1, 800), backdropWidth);
    EXPECT_EQ(shot.firstInRow(paint::backdropMarker, 300, backdropWidth + 1, 800), std::nullopt);
}

TEST_F(StartTest, HeroLandsAtX50OnTheGroundLineWithTheLayersInOrder)
{
    startGame();
    const Screenshot shot = waitForLanding();
    ASSERT_TRUE(shot.valid());
    const Box hero = layout.heroAtRest(); // [50,110)x[595,817)
    const Box bag = layout.bagAtRest();   // [38,128)x[745,835)
    const int groundTop = layout.groundTop();

    // The hero's rectangle: feet on the ground line, 37 px into the strip.
    EXPECT_EQ(heroTop(shot), hero.top);
    EXPECT_EQ(shot.boundsOf(paint::hero), (Box{hero.left, hero.top, hero.right, bag.top}));
    EXPECT_EQ(shot.at(hero.left - 1, hero.top + 10), paint::backdrop);
    EXPECT_EQ(shot.at(hero.right, hero.top + 10), paint::backdrop);

    // The bag at the hero's position + (-12, +150), over the hero.
    EXPECT_EQ(shot.boundsOf(paint::bag), (Box{bag.left, bag.top, bag.right, groundTop}));
    EXPECT_EQ(shot.at(hero.left + 30, bag.top), paint::bag);
    EXPECT_EQ(shot.at(hero.left + 30, bag.top - 1), paint::hero);

    // The ground strip over both: nothing of the hero's feet or the bag's
    // bottom below its top edge.
    for (int x = bag.left; x < bag.right; ++x)
        ASSERT_EQ(shot.at(x, groundTop), paint::ground) << "x " << x;
    EXPECT_EQ(shot.count(paint::hero, {0, groundTop, 800, 800}), 0);
    EXPECT_EQ(shot.count(paint::bag, {0, groundTop, 800, 800}), 0);
}

} // namespace
} // namespace e2e
