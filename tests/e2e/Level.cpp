// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Level.h"

#include <iostream>

namespace e2e {

void writeLevel(FixtureTree& tree, const Layout& layout)
{
    tree.writeTexture("tomblin", solidImage(layout.heroWidth, layout.heroHeight, paint::hero));
    tree.writeTexture("tomblin_jump", solidImage(layout.heroWidth, layout.heroHeight, paint::heroJump));
    tree.writeTexture("tomblin_attack", solidImage(layout.heroWidth, layout.heroHeight, paint::heroAttack));
    for (int i = 0; i <= 10; ++i)
        tree.writeTexture("bag_" + std::to_string(i), solidImage(layout.bagSize, layout.bagSize, paint::bag));
    tree.writeTexture("monster", solidImage(layout.monsterSize, layout.monsterSize, paint::monster));
    sf::Image ground = solidImage(layout.groundWidth, layout.groundHeight, paint::ground);
    paintColumn(ground, 0, paint::groundMarker);
    tree.writeTexture("ground_tile", ground);
    sf::Image backdrop = solidImage(layout.backdropWidth, layout.backdropHeight, paint::backdrop);
    paintColumn(backdrop, 0, paint::backdropMarker);
    tree.writeTexture("background", backdrop);
    tree.writeTexture("finish", solidImage(layout.finishWidth, layout.finishHeight, paint::finish));
    tree.writeFont("quicksand", quicksandFont());
}

int Odometer::update(int markerColumn)
{
    const int modulo = (tile - markerColumn) % tile;
    const auto now = SteadyClock::now();
    if (!started) {
        x = modulo;
        started = true;
        last = now;
        return x;
    }
    const bool longGap = now - last >= Ms(12) * (tile / 2 / 5);
    last = now;
    int delta = ((modulo - x) % tile + tile) % tile;
    if (delta > tile / 2)
        delta -= tile;
    // A gap with no change is the hero standing still.
    if (longGap && delta != 0)
        lost = true;
    x += delta;
    return x;
}

LevelTest::LevelTest() : fixture(std::make_unique<FixtureTree>(dir.path())) {}

void LevelTest::TearDown()
{
    EXPECT_FALSE(odometer.lostTrack()) << "frames came too far apart to follow the hero's world x";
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
    if (written)
        return;
    writeLevel(*fixture, layout);
    odometer = Odometer(static_cast<int>(layout.groundWidth));
    written = true;
}

void LevelTest::startGame(GameOptions options)
{
    writeFixture();
    session = std::make_unique<GameSession>(dir.path(), std::move(options));
    ASSERT_NE(session->waitForWindow(), nullptr) << "no window titled Korvandi; stderr:\n" << session->stderrText();
    const int groundTop = layout.groundTop();
    const Screenshot stepped = session->waitForFrame(
        [&](const Screenshot& frame) {
            return groundTop >= 1 && groundTop < 800 && frame.at(200, groundTop) == paint::ground &&
                   frame.at(200, groundTop - 1) != paint::ground;
        },
        Ms(5000));
    ASSERT_TRUE(stepped.valid()) << "the ground strip never moved to y " << groundTop;
}

std::optional<int> LevelTest::groundMarker(const Screenshot& shot) const
{
    const int row = std::min(layout.groundTop() + 10, 799);
    return shot.firstInRow(paint::groundMarker, row, 0, static_cast<int>(layout.groundWidth));
}

std::optional<int> LevelTest::backdropMarker(const Screenshot& shot) const
{
    // Row 300 is clear of the status text, the hero at rest and the bag.
    return shot.firstInRow(paint::backdropMarker, 300, 0, static_cast<int>(layout.backdropWidth));
}

std::optional<int> LevelTest::heroTop(const Screenshot& shot) const
{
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
    return top ? shot.at(52, *top + 20) : paint::black;
}

Box LevelTest::monsterPixels(const Screenshot& shot) const
{
    return shot.boundsOf(paint::monster);
}

Screenshot LevelTest::waitFor(const std::function<bool(const Screenshot&)>& condition, Ms timeout)
{
    return game().waitForFrame(
        [&](const Screenshot& frame) {
            if (const auto marker = groundMarker(frame))
                odometer.update(*marker);
            return condition(frame);
        },
        timeout);
}

Screenshot LevelTest::waitForLanding()
{
    // At rest the hero's top edge stays put and shows the standing image.
    int previous = -1;
    int same = 0;
    const Screenshot shot = waitFor(
        [&](const Screenshot& frame) {
            const auto top = heroTop(frame);
            if (!top || *top < layout.heroRestTop() - 1 || heroColourAt(frame) != paint::hero) {
                same = 0;
                previous = -1;
                return false;
            }
            same = *top == previous ? same + 1 : 0;
            previous = *top;
            return same >= 3;
        },
        Ms(8000));
    EXPECT_TRUE(shot.valid()) << "the hero never came to rest on the ground";
    return shot;
}

Screenshot LevelTest::holdUntil(std::vector<std::string> held, const std::function<bool(const Screenshot&)>& done,
                                Ms timeout, const std::function<void(const Screenshot&)>& each)
{
    HeldKeys hold(keys(), std::move(held));
    return waitFor(
        [&](const Screenshot& frame) {
            if (each)
                each(frame);
            return done(frame);
        },
        timeout);
}

Screenshot LevelTest::waitForStill()
{
    struct Reading {
        std::optional<int> marker, top;
        bool operator==(const Reading& other) const { return marker == other.marker && top == other.top; }
    };
    std::optional<Reading> first;
    auto since = SteadyClock::now();
    return waitFor(
        [&](const Screenshot& frame) {
            const Reading now{groundMarker(frame), heroTop(frame)};
            if (!first || !(*first == now)) {
                first = now;
                since = SteadyClock::now();
                return false;
            }
            return SteadyClock::now() - since >= Ms(80);
        },
        Ms(5000));
}

LevelTest::JumpTrace LevelTest::jump(const std::function<void(const Screenshot&)>& each)
{
    JumpTrace trace;
    const int rest = layout.heroRestTop();
    auto follow = [&](const Screenshot& frame) {
        if (each)
            each(frame);
        const auto top = heroTop(frame);
        if (!top)
            return;
        trace.highestTop = std::min(trace.highestTop, *top);
        if (*top < rest - 1) {
            ++trace.framesInAir;
            if (heroColourAt(frame) != paint::heroJump)
                ++trace.framesInAirWithoutJumpImage;
        }
    };
    {
        HeldKeys z(keys(), {"z"});
        trace.rose = waitFor(
                         [&](const Screenshot& frame) {
                             follow(frame);
                             const auto top = heroTop(frame);
                             return top && *top < rest - 1;
                         },
                         Ms(3000))
                         .valid();
    }
    if (!trace.rose)
        return trace;
    const Screenshot landed = waitFor(
        [&](const Screenshot& frame) {
            follow(frame);
            const auto top = heroTop(frame);
            return top && *top >= rest - 1 && heroColourAt(frame) == paint::hero;
        },
        Ms(4000));
    if (landed.valid())
        trace.landedTop = heroTop(landed);
    return trace;
}

bool changed(const Screenshot& before, const Screenshot& after, Box area)
{
    return !before.sameAs(after, area);
}

} // namespace e2e
