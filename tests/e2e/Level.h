// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The fixture level: solid-colour textures of chosen sizes, so that every
// position the game draws can be predicted to the pixel and read back from
// the window. Sizes are chosen so that the interesting edges fall inside the
// 800 x 800 window and every resting position is a whole pixel.

#include "FixtureTree.h"
#include "GameSession.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Keyboard;
class Lockstep;

namespace paint {
constexpr Rgb black{0, 0, 0};
constexpr Rgb backdrop{70, 130, 180};
constexpr Rgb backdropMarker{255, 255, 0};
constexpr Rgb ground{120, 80, 40};
constexpr Rgb groundMarker{255, 255, 255};
constexpr Rgb hero{220, 30, 30};
constexpr Rgb heroJump{30, 170, 60};
constexpr Rgb heroAttack{255, 140, 0};
constexpr Rgb bag{230, 200, 140};
constexpr Rgb monster{140, 40, 200};
constexpr Rgb finish{0, 200, 200};

// The ground tile's code row gives every column of the tile a colour of its
// own, so that one pixel of the strip tells which column it shows. None of
// them is a blend of the status text's black with the ground, or near blue.
Rgb groundColumn(int column);
// The tile column a pixel of the code row shows; nullopt for other colours.
std::optional<int> groundColumnOf(Rgb pixel);
} // namespace paint

// Texture sizes and the screen geometry they lead to. Scale 0.3 for the
// hero and the bag, 0.5 for the monster, 1 for the rest.
struct Layout {
    unsigned heroWidth = 200, heroHeight = 740; // on screen 60 x 222
    unsigned bagSize = 300;                     // on screen 90 x 90
    unsigned monsterSize = 300;                 // on screen 150 x 150
    // Wider than any walk of the tests, so that the strip's offset, which is
    // -worldX % groundWidth, gives the hero's world x itself. Marker columns
    // every 400 px make it look like a tile of 400 repeated.
    unsigned groundWidth = 4000, groundHeight = 70;
    unsigned markerSpacing = 400;
    unsigned backdropWidth = 300, backdropHeight = 600;
    unsigned finishWidth = 80, finishHeight = 600;

    int groundTop() const { return 850 - static_cast<int>(groundHeight); }
    int groundLine() const { return groundTop() + 37; }
    // The screen row of the ground tile's code row: the last row but one of
    // the window, where nothing but the strip is ever drawn.
    int codeRow() const { return 798; }
    int backdropTop() const { return 87 - static_cast<int>(groundHeight); }
    int heroScreenWidth() const { return static_cast<int>(heroWidth) * 3 / 10; }
    int heroScreenHeight() const { return static_cast<int>(heroHeight) * 3 / 10; }
    int bagScreenSize() const { return static_cast<int>(bagSize) * 3 / 10; }
    int monsterScreenSize() const { return static_cast<int>(monsterSize) / 2; }
    // Where the hero's top edge comes to rest after the fall from y 100.
    int heroRestTop() const { return groundLine() - heroScreenHeight(); }
    Box heroAtRest() const { return {50, heroRestTop(), 50 + heroScreenWidth(), groundLine()}; }
    Box bagAtRest() const
    {
        const int top = heroRestTop() + 150;
        return {38, top, 38 + bagScreenSize(), top + bagScreenSize()};
    }
};

// Writes every texture the level needs (markers: columns at x 0 of the
// backdrop and every markerSpacing of the ground tile, which also has its
// code row), the Quicksand font and, when given, the music track.
void writeLevel(FixtureTree& tree, const Layout& layout);

// A test that plays the fixture level in its own X server.
class LevelTest : public ::testing::Test {
protected:
    void TearDown() override;

    LevelTest();

    // Writes the fixture tree from `layout` (once; call it before startGame
    // to add or replace files in it).
    void writeFixture();
    // Writes the fixture if that hasn't happened yet, starts the game and
    // waits for the first frame drawn after the first simulation step (until
    // then every actor sits where its constructor put it: the ground strip
    // at y 0, the monster at (0, 300)); fails the test when there is none.
    // That frame is game().lastFrame() afterwards.
    void startGame(GameOptions options = {});

    GameSession& game() { return *session; }
    FixtureTree& tree() { return *fixture; }
    Keyboard& keys() { return session->keyboard(); }

    // Readings of a frame of the fixture level.
    // The hero's world x, read from the ground strip's code row.
    std::optional<int> worldX(const Screenshot& shot) const;
    std::optional<int> backdropMarker(const Screenshot& shot) const;
    // The hero's top edge in column 52 (just right of its left edge, below
    // any tilt of the walking wobble), searched in any of the hero's three
    // colours; nullopt when the hero is not there.
    std::optional<int> heroTop(const Screenshot& shot) const;
    Rgb heroColourAt(const Screenshot& shot) const;
    // Bounding box of the visible monster pixels.
    Box monsterPixels(const Screenshot& shot) const;

    // Waits until the hero has come to rest on the ground after its fall
    // (the start) and returns that frame.
    Screenshot waitForLanding();
    // Polls frames with the keys held until `done` holds, checking `each`
    // on every frame on the way; returns the final frame, invalid after
    // `timeout`. Given a lockstep, the frames are its own, so that at most
    // pace->mostSteps() steps lie between two of them.
    Screenshot holdUntil(std::vector<std::string> held, const std::function<bool(const Screenshot&)>& done,
                         const std::function<void(const Screenshot&)>& each = {}, Lockstep* pace = nullptr,
                         Ms timeout = patience);

    // Waits until neither the scenery nor the hero moves any more: the same
    // reading over a span of at least four frames and four steps' length.
    Screenshot waitForStill();

    // Whether the hero on the ground stands upright. Every walking step
    // leaves it turned by the walking wobble, about its top-left corner;
    // only a step that reads no walking key stands it straight again.
    bool standsStraight(const Screenshot& shot) const;
    // Waits, once the walking keys are up, for the frame in which the hero
    // stands straight again: from that frame on nothing moves the level
    // without a key. Neither a frame that merely looks still, shown between
    // two walking steps on a busy machine, nor one from before a step that
    // read the keys before the call ends the wait. Invalid when the game
    // ended or the hero never stood straight.
    Screenshot waitForStop();

    // One jump as a player makes it: Z held until the hero leaves the
    // ground, then released; followed until the hero stands again, in
    // lockstep with windows short enough that no more than four steps lie
    // between two frames (the top of the jump shows in five).
    struct JumpTrace {
        bool rose = false;
        int highestTop = 100000;      // smallest top edge seen
        std::optional<int> landedTop; // top edge once standing again
        int framesInAir = 0;
        int framesInAirWithoutJumpImage = 0;
    };
    JumpTrace jump(const std::function<void(const Screenshot&)>& each = {});

    Layout layout;

private:
    TempDir dir;
    std::unique_ptr<FixtureTree> fixture;
    std::unique_ptr<GameSession> session;
    bool written = false;
};

// Frames whose pixels differ from `before` in `area`.
bool changed(const Screenshot& before, const Screenshot& after, Box area);

} // namespace e2e
