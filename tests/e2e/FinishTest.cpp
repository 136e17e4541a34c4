// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The finish post stands at world x 2000 and scrolls with the level.

#include "GameSession.h"
#include "Keyboard.h"
#include "Level.h"
#include "Lockstep.h"
#include "Screenshot.h"
#include "Waiting.h"

#include <sstream>

namespace e2e {
namespace {

using FinishTest = LevelTest;

TEST_F(FinishTest, WalkingToWorldX2000BringsThePostsLeftEdgeToScreenX0)
{
    startGame();
    const int row = 300; // through the post, clear of hero, bag and text
    const int width = static_cast<int>(layout.finishWidth);
    // The post's right edge in the window, for any position from half off
    // the left edge to half off the right one.
    auto postRight = [&](const Screenshot& frame) -> std::optional<int> {
        const auto last = frame.firstInRow(paint::finish, row, 799, -1);
        return last ? std::optional<int>(*last + 1) : std::nullopt;
    };

    std::ostringstream faults;
    const Screenshot near = holdUntil(
        {"Right"}, [&](const Screenshot& frame) { return worldX(frame) >= 2000 - 15; },
        [&](const Screenshot& frame) {
            const auto left = frame.firstInRow(paint::finish, row, 0, 800);
            const auto right = postRight(frame);
            const auto x = worldX(frame);
            if (!left || *left == 0 || *right == 800 || !x)
                return;
            if (*left != 2000 - *x || *right - *left != width)
                faults << "post at [" << *left << "," << *right << ") with the hero at world x " << *x << "; ";
        });
    ASSERT_TRUE(near.valid()) << "the post never came near; world x " << worldX(game().lastFrame()).value_or(-1);
    EXPECT_EQ(faults.str(), "");

    // Step by step onto world x 2000: Right (or Left after an overshoot)
    // held for one window of a step's length, as a player edging forward,
    // which the game sees in a step or two, now and then none. Each time
    // the hero must stand straight again before world x is read.
    Screenshot there = waitForStop();
    const auto deadline = SteadyClock::now() + patience;
    while (there.valid() && worldX(there) && *worldX(there) != 2000 && SteadyClock::now() < deadline) {
        const bool ahead = *worldX(there) < 2000;
        {
            Lockstep pace(game(), stepLength);
            HeldKeys edge(keys(), {ahead ? "Right" : "Left"});
            pace.next();
        }
        there = waitForStop();
    }
    ASSERT_TRUE(there.valid()) << "the hero never stood straight again after the keys were released";
    ASSERT_EQ(worldX(there), 2000) << "could not stop at world x 2000";
    EXPECT_EQ(postRight(there), width);
    EXPECT_EQ(there.at(0, row), paint::finish);

    // Its top edge at y 145; drawn under the hero.
    EXPECT_EQ(there.at(20, 145), paint::finish);
    EXPECT_EQ(there.at(20, 144), paint::backdrop);
    EXPECT_EQ(there.at(20, 144 + static_cast<int>(layout.finishHeight)), paint::finish);
    const Box hero = layout.heroAtRest();
    EXPECT_EQ(there.at(hero.left + 10, hero.top - 1), paint::finish);
    for (int y = hero.top; y < layout.bagAtRest().top; ++y)
        ASSERT_EQ(there.at(hero.left + 10, y), paint::hero) << "y " << y;
}

} // namespace
} // namespace e2e
