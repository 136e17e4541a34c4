// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Windows build under Wine and the Linux build, each on its own X
// server, play the same fixture level; once the hero has landed, the two
// frames must be the same pixel for pixel, except on the status text's
// last line, where the play time may have ticked in one and not the other.

#include "GameSession.h"
#include "Level.h"
#include "Screenshot.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <vector>

namespace e2e {
namespace {

// The rows of the status text's last line ("Time: N"): the status text is
// the only thing in the window's top-left corner drawn in neither the
// backdrop's nor the clear colour, and its lines are bands of such rows.
Box timeLine(const Screenshot& shot)
{
    std::vector<Box> lines;
    for (int y = 0; y < 250; ++y) {
        bool text = false;
        for (int x = 10; x < 400 && !text; ++x) {
            const Rgb pixel = shot.at(x, y);
            text = pixel != paint::backdrop && pixel != paint::backdropMarker && pixel != paint::black;
        }
        if (!text)
            continue;
        if (!lines.empty() && lines.back().bottom == y)
            lines.back().bottom = y + 1;
        else
            lines.push_back({0, y, shot.width(), y + 1});
    }
    if (lines.empty())
        return {};
    // Anti-aliased edges may reach a row further in the other frame.
    Box line = lines.back();
    line.top -= 2;
    line.bottom += 2;
    return line;
}

bool inside(const Box& box, int x, int y)
{
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

class SamePixelsTest : public LevelTest {
protected:
    Screenshot landedFrame(GameOptions options)
    {
        startGame(std::move(options));
        return waitForLanding();
    }
};

TEST_F(SamePixelsTest, TheWindowsBuildUnderWineDrawsTheLandedHeroAsTheLinuxBuildDoes)
{
    const Screenshot onLinux = landedFrame({});
    ASSERT_TRUE(onLinux.valid()) << "the Linux game's hero never landed";
    GameOptions windows;
    windows.executable = KORVANDI_WINDOWS_GAME;
    windows.windowTimeout = Ms(60000);
    const Screenshot onWindows = landedFrame(windows);
    ASSERT_TRUE(onWindows.valid()) << "the Windows game's hero never landed";
    ASSERT_EQ(onWindows.area(), onLinux.area());

    const Box time = timeLine(onLinux);
    ASSERT_FALSE(time.empty()) << "no status text in the Linux frame";
    int differing = 0;
    Box where{onLinux.width(), onLinux.height(), 0, 0};
    for (int y = 0; y < onLinux.height(); ++y) {
        for (int x = 0; x < onLinux.width(); ++x) {
            if (inside(time, x, y) || onLinux.at(x, y) == onWindows.at(x, y))
                continue;
            ++differing;
            where = {std::min(where.left, x), std::min(where.top, y), std::max(where.right, x + 1),
                     std::max(where.bottom, y + 1)};
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differ within " << describe(where) << "; frames saved as "
                            << saveFailureShot(onLinux, "SamePixels.linux") << " and "
                            << saveFailureShot(onWindows, "SamePixels.windows");
}

} // namespace
} // namespace e2e
