// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The monster waits at world x 1000, chases the bag once it is within
// 500 px, punches it, and goes after five of the hero's hits.

#include "GameSession.h"
#include "Level.h"
#include "Lockstep.h"
#include "Screenshot.h"
#include "Waiting.h"

namespace e2e {
namespace {

using MonsterTest = LevelTest;

TEST_F(MonsterTest, ClosesInOnTheBagBehindTheHeroAndVanishesWhileXIsHeld)
{
    startGame();
    const Box hero = layout.heroAtRest();
    const Box bag = layout.bagAtRest();
    const int size = layout.monsterScreenSize();
    const Box heroVisible{hero.left, hero.top, hero.right, bag.top};
    const Box corner{0, 10, 300, 85}; // the status text's first two lines

    const Screenshot first = game().lastFrame();
    EXPECT_EQ(first.count(paint::monster, {0, 0, 800, 800}), 0) << "the monster starts off screen, at world x 1000";

    // Walk until the chasing monster is close; the hero lands on the way.
    const Screenshot near = holdUntil({"Right"}, [&](const Screenshot& frame) {
        const Box m = monsterPixels(frame);
        return !m.empty() && m.right < 800 && m.left <= 150;
    });
    ASSERT_TRUE(near.valid()) << "the monster never came near; world x " << worldX(game().lastFrame()).value_or(-1);
    ASSERT_EQ(heroTop(near), hero.top) << "the hero should be standing by now";

    // Standing still, the monster comes down onto the bag, passing behind
    // the hero. It lies across the hero for some hundred steps; followed in
    // lockstep, no more than a dozen pass between two frames.
    int framesOverHero = 0;
    auto monsterRect = [&](const Box& visible) {
        // Its right and top edges are never hidden on the way down.
        return Box{visible.right - size, visible.top, visible.right, visible.top + size};
    };
    auto follow = [&](const Screenshot& frame, const std::function<bool(const Box&)>& there) {
        const Box m = monsterPixels(frame);
        if (m.empty())
            return false;
        framesOverHero += frame.count(paint::monster, heroVisible) > 0 ? 1 : 0;
        return there(monsterRect(m));
    };
    Screenshot onBag;
    {
        Lockstep pace(game(), Ms(100));
        const Screenshot across = pace.waitForFrame([&](const Screenshot& frame) {
            return follow(frame, [&](const Box& rect) {
                return rect.left < hero.left && rect.right > hero.right && rect.top < heroVisible.bottom - 20 &&
                       rect.bottom > heroVisible.top + 20;
            });
        });
        EXPECT_TRUE(across.valid()) << "no frame showed the monster across the hero";
        onBag = pace.waitForFrame([&](const Screenshot& frame) {
            return follow(frame, [&](const Box& rect) {
                return std::abs(rect.left - bag.left) <= 3 && std::abs(rect.top - bag.top) <= 3;
            });
        });
    }
    ASSERT_TRUE(onBag.valid()) << "the monster never reached the bag; last seen at "
                               << describe(monsterRect(monsterPixels(game().lastFrame())));
    EXPECT_EQ(framesOverHero, 0) << "frames with monster pixels inside the hero";
    // Drawn under the bag and the ground: only its part right of the bag
    // and above the ground strip shows.
    const Box bagVisible{bag.left, bag.top, bag.right, layout.groundTop()};
    EXPECT_EQ(onBag.count(paint::monster, bagVisible), 0);
    EXPECT_EQ(monsterPixels(onBag).bottom, layout.groundTop());
    // Its punches leak the bag: the sand and bag health lines change.
    EXPECT_TRUE(changed(first, onBag, corner)) << "the status text did not change while the monster was on the bag";

    // Left alone it stays, for some 25 steps at least; with X held the hero
    // hits it and it goes, and it stays gone for as long again.
    auto framesWith = [&](bool monsterShown) {
        int n = 0;
        EXPECT_TRUE(game().watch(25, stepLength * 25, [&](const Screenshot& frame) {
            n += monsterPixels(frame).empty() != monsterShown ? 1 : 0;
        }));
        return n;
    };
    EXPECT_EQ(framesWith(false), 0) << "frames with the monster vanished without being hit";
    const Screenshot gone = holdUntil({"x"}, [&](const Screenshot& frame) { return monsterPixels(frame).empty(); });
    ASSERT_TRUE(gone.valid()) << "the monster survived X held";
    EXPECT_EQ(framesWith(true), 0) << "frames with the monster back after vanishing";
}

} // namespace
} // namespace e2e
