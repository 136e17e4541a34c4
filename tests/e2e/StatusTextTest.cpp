// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The status text in the window's top-left corner, drawn last.

#include "GameSession.h"
#include "Level.h"
#include "Screenshot.h"

namespace e2e {
namespace {

class StatusTextTest : public LevelTest {
protected:
    StatusTextTest()
    {
        // A ground tile 845 px tall puts the strip's top edge at y 5: it
        // covers every other layer, so only the text can be drawn over it.
        layout.groundHeight = 845;
    }
};

// Runs of consecutive rows of `area` holding any pixel that `ink` accepts.
std::vector<Box> inkBands(const Screenshot& shot, Box area, const std::function<bool(Rgb)>& ink)
{
    std::vector<Box> bands;
    for (int y = area.top; y < area.bottom; ++y) {
        const Box row = shot.boundsOf(ink, {area.left, y, area.right, y + 1});
        if (row.empty())
            continue;
        if (!bands.empty() && bands.back().bottom == y) {
            Box& band = bands.back();
            band = {std::min(band.left, row.left), band.top, std::max(band.right, row.right), y + 1};
        } else {
            bands.push_back(row);
        }
    }
    return bands;
}

TEST_F(StatusTextTest, AppearsInTheTopLeftCornerOverEverythingAndTicksTheTime)
{
    startGame();
    const Screenshot shot = game().lastFrame(); // the first step's frame
    auto ink = [](Rgb pixel) {
        return pixel != paint::ground && pixel != paint::groundMarker && !paint::groundColumnOf(pixel);
    };
    const Box strip{0, layout.groundTop(), 800, 800};
    const Box text = shot.boundsOf(ink, strip);

    // Black 30 px Quicksand from (10, 10): three lines, nothing anywhere else.
    ASSERT_FALSE(text.empty()) << "no status text in the first step's frame";
    EXPECT_GE(text.left, 10);
    EXPECT_LE(text.left, 14);
    EXPECT_GE(text.top, 10);
    EXPECT_LE(text.top, 22);
    EXPECT_LE(text.right, 300);
    EXPECT_LE(text.bottom, 130);
    EXPECT_GT(shot.count(paint::black, text), 300) << "the glyphs' cores are solid black";
    const std::vector<Box> lines = inkBands(shot, strip, ink);
    ASSERT_EQ(lines.size(), 3u) << "Sand, Bag health, Time";
    // "Bag health: 100%" is the longest line.
    EXPECT_GT(lines[1].width(), lines[0].width());
    EXPECT_GT(lines[1].width(), lines[2].width());

    // A second into the level the time line changes, the others don't.
    const Box timeLine{0, lines[2].top, 800, lines[2].bottom};
    const Screenshot later =
        game().waitForFrame([&](const Screenshot& frame) { return changed(shot, frame, timeLine); });
    ASSERT_TRUE(later.valid()) << "the time line never changed";
    EXPECT_FALSE(changed(shot, later, {0, strip.top, 800, lines[1].bottom}));
}

} // namespace
} // namespace e2e
