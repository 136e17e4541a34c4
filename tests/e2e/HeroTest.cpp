// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hero under the player's keys: walking scrolls the level while the
// hero keeps its place on screen, Z jumps, X attacks.

#include "GameSession.h"
#include "Keyboard.h"
#include "Level.h"
#include "Lockstep.h"
#include "Screenshot.h"

#include <sstream>

namespace e2e {
namespace {

using HeroTest = LevelTest;

// Where the marker columns must be with the hero at world x `worldX`: both
// bands are drawn at (-worldX) % (their texture width).
int expectedMarker(int worldX, int tileWidth)
{
    return ((-worldX % tileWidth) + tileWidth) % tileWidth;
}

TEST_F(HeroTest, RightArrowSlidesTheSceneryLeftWhileTheHeroStaysAtX50)
{
    startGame();
    ASSERT_TRUE(waitForLanding().valid());
    const int rest = layout.heroRestTop();
    const int backdropWidth = static_cast<int>(layout.backdropWidth);

    std::ostringstream faults;
    int lastX = 0;
    int frames = 0;
    auto check = [&](const Screenshot& frame, int direction) {
        ++frames;
        const auto read = worldX(frame);
        if (!read) {
            faults << "no world x in the ground strip; ";
            return;
        }
        const int x = *read;
        if ((x - lastX) * direction < 0)
            faults << "world x went from " << lastX << " to " << x << "; ";
        lastX = x;
        // The top-left corner stays put through the walking wobble (the
        // sprite turns about that corner).
        const auto left = frame.firstInRow(paint::hero, rest + 3, 20, 130);
        if (!left || *left < 49 || *left > 51)
            faults << "hero's left edge at " << (left ? std::to_string(*left) : "none") << " (world x " << x << "); ";
        const auto backdrop = backdropMarker(frame);
        if (backdrop != expectedMarker(x, backdropWidth))
            faults << "backdrop marker at " << (backdrop ? std::to_string(*backdrop) : "none") << " for world x " << x
                   << "; ";
    };

    // In lockstep with windows of one step's length, at most five steps
    // (25 px) lie between two frames: the way to 150 px shows in six or more.
    auto walk = [&](const std::string& key, int direction, const std::function<bool()>& done) {
        Lockstep pace(game(), stepLength);
        return holdUntil(
            {key}, [&](const Screenshot&) { return done(); }, [&](const Screenshot& frame) { check(frame, direction); },
            &pace);
    };
    const Screenshot walked = walk("Right", +1, [&] { return lastX >= 150; });
    ASSERT_TRUE(walked.valid()) << "holding Right never moved the ground 150 px; world x " << lastX;
    EXPECT_EQ(faults.str(), "");
    EXPECT_GT(frames, 5);
    EXPECT_EQ(lastX % 5, 0) << "the hero walks 5 px a step";

    // Released, the level stops where it is.
    const Screenshot stopped = waitForStop();
    ASSERT_TRUE(stopped.valid()) << "the hero never stood straight again after Right was released";
    ASSERT_TRUE(worldX(stopped));
    const int reached = *worldX(stopped);
    EXPECT_GE(reached, 150);
    EXPECT_EQ(backdropMarker(stopped), expectedMarker(reached, backdropWidth));
    EXPECT_EQ(heroTop(stopped), rest);
    const Screenshot still = waitForStill();
    ASSERT_TRUE(still.valid());
    EXPECT_EQ(worldX(still), reached) << "the level moved on after the hero stood straight";
    EXPECT_TRUE(standsStraight(still));

    // Left walks back to the level's start and no further.
    lastX = reached;
    const Screenshot back = walk("Left", -1, [&] { return lastX <= 0; });
    ASSERT_TRUE(back.valid()) << "Left never brought the hero back; world x " << lastX;
    EXPECT_EQ(faults.str(), "");
    EXPECT_EQ(worldX(waitForStill()), 0);
}

TEST_F(HeroTest, KeysThatMustNotMoveTheHeroLeaveTheSceneryStillThroughAWholeJump)
{
    // A jump lasts over forty steps, every one of which reads the held keys.
    // Keys go down in the order given and up in reverse, a step or so apart
    // at worst, like a player's fingers: Left before Right, so that at world
    // x 0 no step ever sees Right alone. At world x > 0 such a step moves the
    // hero, so the still frame is taken with the keys already held.
    struct Case {
        const char* name;
        bool walkFirst;
        std::vector<std::string> held;
    };
    const Case cases[] = {
        {"Left at world x 0", false, {"Left"}},
        {"Left and Right at world x 0", false, {"Left", "Right"}},
        {"Left and Right at world x > 0", true, {"Left", "Right"}},
    };
    startGame();
    ASSERT_TRUE(waitForLanding().valid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.walkFirst) {
            ASSERT_TRUE(holdUntil({"Right"}, [&](const Screenshot& frame) { return worldX(frame) >= 50; }).valid());
        }
        HeldKeys held(keys(), c.held);
        const Screenshot before = waitForStill();
        ASSERT_TRUE(before.valid()) << "the scenery kept moving";
        if (!c.walkFirst) {
            ASSERT_EQ(worldX(before), 0);
        }
        const auto ground = worldX(before);
        const auto backdrop = backdropMarker(before);
        ASSERT_TRUE(ground && backdrop);

        int moved = 0;
        const JumpTrace trace = jump([&](const Screenshot& frame) {
            if (worldX(frame) != ground || backdropMarker(frame) != backdrop)
                ++moved;
        });
        ASSERT_TRUE(trace.rose) << "Z did not make the hero jump";
        ASSERT_TRUE(trace.landedTop) << "the hero did not land again";
        EXPECT_EQ(moved, 0) << "frames with the scenery moved";
    }
}

TEST_F(HeroTest, ZJumpsUpAndFallsBackToTheGroundLineShowingTheJumpImage)
{
    startGame();
    ASSERT_TRUE(waitForLanding().valid());
    const int rest = layout.heroRestTop();

    const JumpTrace trace = jump();
    ASSERT_TRUE(trace.rose) << "Z did not make the hero jump";
    ASSERT_TRUE(trace.landedTop) << "the hero did not come down";
    // Twenty steps of 6.5 px up, never overshot. The three last of them and
    // the two first down lie within 13 px of the top, and the jump is
    // followed with at most four steps between two frames, so one shows.
    EXPECT_GE(trace.highestTop, rest - 130);
    EXPECT_LE(trace.highestTop, rest - 130 + 13);
    // Down again in steps of 5.5 px until the feet reach the ground line, so
    // at most one step's worth below it.
    EXPECT_GE(*trace.landedTop, rest);
    EXPECT_LE(*trace.landedTop, rest + 6);
    EXPECT_GT(trace.framesInAir, 5);
    EXPECT_EQ(trace.framesInAirWithoutJumpImage, 0);

    // It stays down once landed.
    const Screenshot still = waitForStill();
    ASSERT_TRUE(still.valid());
    EXPECT_EQ(heroTop(still), trace.landedTop);
    EXPECT_EQ(heroColourAt(still), paint::hero);
}

TEST_F(HeroTest, XShowsTheAttackImageInTheHerosRectangleUntilReleased)
{
    startGame();
    ASSERT_TRUE(waitForLanding().valid());
    const Box hero = layout.heroAtRest();
    const Box visible{hero.left, hero.top, hero.right, layout.bagAtRest().top};

    const Screenshot attacking =
        holdUntil({"x"}, [&](const Screenshot& frame) { return heroColourAt(frame) == paint::heroAttack; });
    ASSERT_TRUE(attacking.valid()) << "X never showed tomblin_attack";
    EXPECT_EQ(attacking.boundsOf(paint::heroAttack), visible);
    EXPECT_EQ(attacking.count(paint::hero, {0, 0, 800, 800}), 0);

    // Ten steps after the key is let go the hero stands as before.
    const Screenshot after =
        game().waitForFrame([&](const Screenshot& frame) { return heroColourAt(frame) == paint::hero; });
    ASSERT_TRUE(after.valid()) << "the attack image stayed after X was released";
    EXPECT_EQ(after.boundsOf(paint::hero), visible);
    EXPECT_EQ(after.count(paint::heroAttack, {0, 0, 800, 800}), 0);
}

} // namespace
} // namespace e2e
