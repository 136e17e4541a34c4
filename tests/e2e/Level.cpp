// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Level.h"

#include "GameWindow.h"
#include "Keyboard.h"
#include "Lockstep.h"
#include "TestFiles.h"

#include <algorithm>
#include <iostream>

namespace e2e {

namespace paint {

// Red from 100 and full blue keep every code apart from the other paints,
// from the text's edges (blends of black and the ground) and from near blue.
Rgb groundColumn(int column)
{
    // Red carries the column's multiple of 256 and green the remainder: column 300 becomes red
    // 101, green 44.
    return {static_cast<std::uint8_t>(100 + column / 256), static_cast<std::uint8_t>(column % 256), 255};
}

std::optional<int> groundColumnOf(Rgb pixel)
{
    // The 4096 columns take sixteen values of red, 100 to 115; column 4095 is red 115, green 255.
    if (pixel.b != 255 || pixel.r < 100 || pixel.r >= 100 + 4096 / 256)
        return std::nullopt;
    // Undoes groundColumn: red 101, green 44 gives 1 * 256 + 44 = 300.
    return (pixel.r - 100) * 256 + pixel.g;
}

} // namespace paint

void writeLevel(FixtureTree& tree, const Layout& layout)
{
    tree.writeTexture("tomblin", solidImage(layout.heroWidth, layout.heroHeight, paint::hero));
    tree.writeTexture("tomblin_jump", solidImage(layout.heroWidth, layout.heroHeight, paint::heroJump));
    tree.writeTexture("tomblin_attack", solidImage(layout.heroWidth, layout.heroHeight, paint::heroAttack));
    // All eleven bag images share one paint, so a test finds the bag by colour whichever of them
    // is drawn.
    for (int i = 0; i <= 10; ++i)
        tree.writeTexture("bag_" + std::to_string(i), solidImage(layout.bagSize, layout.bagSize, paint::bag));
    tree.writeTexture("monster", solidImage(layout.monsterSize, layout.monsterSize, paint::monster));
    sf::Image ground = solidImage(layout.groundWidth, layout.groundHeight, paint::ground);
    // codeRow() counts from the top of the screen, the texture's rows from the top of the strip.
    const auto codeRow = static_cast<unsigned>(layout.codeRow() - layout.groundTop());
    for (unsigned x = 0; x < layout.groundWidth; ++x)
        ground.setPixel(x, codeRow, paint::groundColumn(static_cast<int>(x)).toColor());
    // Markers go on after the codes and overwrite them in their own columns. The spacing must be
    // above 1, so that a marker's right neighbour still carries a code for worldX().
    for (unsigned x = 0; x < layout.groundWidth; x += layout.markerSpacing)
        paintColumn(ground, x, paint::groundMarker);
    tree.writeTexture("ground_tile", ground);
    sf::Image backdrop = solidImage(layout.backdropWidth, layout.backdropHeight, paint::backdrop);
    // A single marker in column 0 makes its place on screen tell how far the backdrop has
    // scrolled.
    paintColumn(backdrop, 0, paint::backdropMarker);
    tree.writeTexture("background", backdrop);
    tree.writeTexture("finish", solidImage(layout.finishWidth, layout.finishHeight, paint::finish));
    tree.writeFont("quicksand", quicksandFont());
}

LevelTest::LevelTest() : fixture(std::make_unique<FixtureTree>(dir.path())) {}

void LevelTest::TearDown()
{
    // The picture and stderr must be taken while the session still exists, so this comes before
    // the reset. The last frame seen is the fallback for when no window or no valid capture can be
    // had.
    if (HasFailure() && session) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        Screenshot shot = session->lastFrame();
        if (session->waitForWindow() != nullptr) {
            const Screenshot now = session->window().capture();
            if (now.valid())
                shot = now;
        }
        const fs::path saved = saveFailureShot(shot, name);
        if (!saved.empty())
            std::cerr << "last frame saved as " << saved << "\n";
        std::cerr << "game stderr:\n" << session->stderrText() << "\n";
    }
    session.reset();
}

void LevelTest::writeFixture()
{
    // A test may call this itself and then add or change files; startGame() calls it again and
    // must not overwrite them.
    if (written)
        return;
    writeLevel(*fixture, layout);
    written = true;
}

void LevelTest::startGame(GameOptions options)
{
    writeFixture();
    options.windowTimeout = std::max(options.windowTimeout, patience);
    session = std::make_unique<GameSession>(dir.path(), std::move(options));
    ASSERT_NE(session->waitForWindow(), nullptr) << "no window titled Korvandi; stderr:\n" << session->stderrText();
    const int groundTop = layout.groundTop();
    // The level counts as shown once the ground's upper edge lies exactly at groundTop: ground
    // paint on that row and another colour on the row above. Both rows must be inside the picture,
    // hence the range check.
    const Screenshot stepped = session->waitForFrame([&](const Screenshot& frame) {
        return groundTop >= 1 && groundTop < 800 && frame.at(200, groundTop) == paint::ground &&
               frame.at(200, groundTop - 1) != paint::ground;
    });
    ASSERT_TRUE(stepped.valid()) << "the ground strip never moved to y " << groundTop;
}

std::optional<int> LevelTest::worldX(const Screenshot& shot) const
{
    // The strip is drawn from x -(worldX % groundWidth), so x 0 shows tile
    // column worldX; x 1 when x 0 falls on a marker column.
    for (int x = 0; x < 2; ++x) {
        if (!shot.contains(x, layout.codeRow()))
            return std::nullopt;
        // Taking x off undoes the step to the right: at world x 0 the marker covers x 0, x 1 reads
        // column 1, and 1 - 1 gives 0. The result is the world x modulo the ground's width, so it
        // starts again at 0 after one whole tile.
        if (const auto column = paint::groundColumnOf(shot.at(x, layout.codeRow())))
            return *column - x;
    }
    return std::nullopt;
}

std::optional<int> LevelTest::backdropMarker(const Screenshot& shot) const
{
    // Row 300 is clear of the status text, the hero at rest and the bag.
    return shot.firstInRow(paint::backdropMarker, 300, 0, static_cast<int>(layout.backdropWidth));
}

std::optional<int> LevelTest::heroTop(const Screenshot& shot) const
{
    // Looks down one column just inside the hero's left edge, which stays near x 50, and stops at
    // the ground. The first pixel in any of the three hero paints is the top edge.
    for (int y = 0; y < std::min(layout.groundTop(), shot.height()); ++y) {
        const Rgb pixel = shot.at(52, y);
        if (pixel == paint::hero || pixel == paint::heroJump || pixel == paint::heroAttack)
            return y;
    }
    return std::nullopt;
}

Rgb LevelTest::heroColourAt(const Screenshot& shot) const
{
    const auto top = heroTop(shot);
    // Black is the answer when no hero is found in that column, so callers can compare colours
    // without checking for a top edge first.
    return top ? shot.at(52, *top + 20) : paint::black;
}

Box LevelTest::monsterPixels(const Screenshot& shot) const
{
    return shot.boundsOf(paint::monster);
}

Screenshot LevelTest::waitForLanding()
{
    // At rest the hero's top edge stays put and shows the standing image.
    int previous = -1;
    // Counts repeats of the same top edge, so 3 means four matching frames in a row. A frame in
    // the air or with another image starts the count afresh, and -1 can match no real row.
    int same = 0;
    const Screenshot shot = game().waitForFrame([&](const Screenshot& frame) {
        const auto top = heroTop(frame);
        if (!top || *top < layout.heroRestTop() - 1 || heroColourAt(frame) != paint::hero) {
            same = 0;
            previous = -1;
            return false;
        }
        same = *top == previous ? same + 1 : 0;
        previous = *top;
        return same >= 3;
    });
    EXPECT_TRUE(shot.valid()) << "the hero never came to rest on the ground";
    return shot;
}

Screenshot LevelTest::holdUntil(std::vector<std::string> held, const std::function<bool(const Screenshot&)>& done,
                                const std::function<void(const Screenshot&)>& each, Lockstep* pace, Ms timeout)
{
    // Lives until the return, so the keys go up once the wait is over, whether it succeeded or
    // timed out.
    HeldKeys hold(keys(), std::move(held));
    auto check = [&](const Screenshot& frame) {
        // `each` runs before `done`, so it also sees the final frame, and `done` may rely on what
        // `each` has just recorded.
        if (each)
            each(frame);
        return done(frame);
    };
    return pace != nullptr ? pace->waitForFrame(check, timeout) : game().waitForFrame(check, timeout);
}

Screenshot LevelTest::waitForStill()
{
    return game().waitForStill(
        [&](const Screenshot& first, const Screenshot& later) {
            // Two missing readings compare equal, so a still frame need not show the hero or a
            // world x.
            return worldX(first) == worldX(later) && heroTop(first) == heroTop(later);
        },
        4, stepLength * 4);
}

bool LevelTest::standsStraight(const Screenshot& shot) const
{
    // 100 rows below the top edge, above the bag, the turn moves the left
    // edge some 9 px off x 50.
    return shot.firstInRow(paint::hero, layout.heroRestTop() + 100, 0, 800) == 50;
}

Screenshot LevelTest::waitForStop()
{
    // By the second frame from now every step that read the keys before the
    // call has been shown.
    if (!game().waitForFrames(2))
        return {};
    return game().waitForFrame([&](const Screenshot& frame) { return standsStraight(frame); });
}

LevelTest::JumpTrace LevelTest::jump(const std::function<void(const Screenshot&)>& each)
{
    JumpTrace trace;
    const int rest = layout.heroRestTop();
    // Runs on each frame of both waits below, so the trace covers the rise and the fall alike.
    auto follow = [&](const Screenshot& frame) {
        if (each)
            each(frame);
        const auto top = heroTop(frame);
        if (!top)
            return;
        // Rows grow downwards, so the highest point is the smallest top.
        trace.highestTop = std::min(trace.highestTop, *top);
        if (*top < rest - 1) {
            ++trace.framesInAir;
            if (heroColourAt(frame) != paint::heroJump)
                ++trace.framesInAirWithoutJumpImage;
        }
    };
    // One pace serves both waits, keeping the frames in step from the key press to the landing.
    Lockstep pace(game(), Ms(10));
    // Z is held only until a frame shows the hero more than one pixel above rest; it is up again
    // for the remainder of the jump.
    trace.rose = holdUntil(
                     {"z"},
                     [&](const Screenshot& frame) {
                         const auto top = heroTop(frame);
                         return top && *top < rest - 1;
                     },
                     follow, &pace)
                     .valid();
    if (!trace.rose)
        return trace;
    const Screenshot landed = pace.waitForFrame([&](const Screenshot& frame) {
        // This wait takes no separate callback, so the condition feeds the trace itself.
        follow(frame);
        const auto top = heroTop(frame);
        // Height alone is not enough: the standing image must be back as well before the hero
        // counts as landed.
        return top && *top >= rest - 1 && heroColourAt(frame) == paint::hero;
    });
    // On a timeout landedTop is left unset, which is how callers tell that the hero did not come
    // down.
    if (landed.valid())
        trace.landedTop = heroTop(landed);
    return trace;
}

bool changed(const Screenshot& before, const Screenshot& after, Box area)
{
    return !before.sameAs(after, area);
}

} // namespace e2e
