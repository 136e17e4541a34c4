// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reading the pace rests on: the scroll found in a capture of a few rows
// must be the one the backdrop was drawn at, to the pixel, and successive
// readings must unwrap across the texture's seam.

#include "BackdropMatcher.h"
#include "ScrollTrack.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

constexpr int textureWidth = 64;
constexpr int screenWidth = 40;
// The texture's row 0 stands at screen y -1: screen row y shows row y + 1.
constexpr int top = -1;
const std::vector<int> rows = {2, 4, 6};
constexpr e2e::Rgb occluder{0, 0, 0};

// Every pixel a different mid-range colour, so no two scrolls look alike
// and nothing in it is near the occluder's black.
sf::Image noiseTexture()
{
    sf::Image image;
    image.create(textureWidth, 8);
    unsigned seed = 12345;
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < textureWidth; ++x) {
            seed = seed * 1103515245 + 12345;
            const auto channel = [&](int shift) { return static_cast<sf::Uint8>(60 + ((seed >> shift) & 0x7f)); };
            image.setPixel(x, y, sf::Color(channel(8), channel(15), channel(22)));
        }
    }
    return image;
}

// The screen area of the matcher with the backdrop drawn at x = -scroll and
// columns [coverFrom, coverTo) hidden behind an occluder.
e2e::Screenshot drawn(const sf::Image& texture, const BackdropMatcher& matcher, int scroll, int coverFrom = 0,
                      int coverTo = 0)
{
    const e2e::Box area = matcher.area();
    std::vector<e2e::Rgb> pixels;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const sf::Color colour = texture.getPixel((x + scroll) % textureWidth, static_cast<unsigned>(y - top));
            const bool covered = x >= coverFrom && x < coverTo;
            pixels.push_back(covered ? occluder : e2e::Rgb{colour.r, colour.g, colour.b});
        }
    }
    return e2e::Screenshot(area, pixels);
}

struct Drawn {
    int scroll;
    int coverFrom, coverTo;
};

void PrintTo(const Drawn& drawing, std::ostream* out)
{
    *out << "scroll " << drawing.scroll;
    if (drawing.coverTo > drawing.coverFrom)
        *out << " behind columns " << drawing.coverFrom << "-" << drawing.coverTo - 1;
}

class BackdropMatcherTest : public ::testing::TestWithParam<Drawn> {};

TEST_P(BackdropMatcherTest, FindsTheScrollItWasDrawnAt)
{
    const sf::Image texture = noiseTexture();
    const BackdropMatcher matcher(texture, top, rows, screenWidth);
    const Drawn drawing = GetParam();
    const auto match =
        matcher.match(matcher.band(drawn(texture, matcher, drawing.scroll, drawing.coverFrom, drawing.coverTo)));
    const int pixels = static_cast<int>(rows.size()) * screenWidth;
    EXPECT_EQ(match.scroll, drawing.scroll);
    EXPECT_EQ(match.pixels, pixels);
    EXPECT_EQ(match.score, pixels - static_cast<int>(rows.size()) * (drawing.coverTo - drawing.coverFrom));
    EXPECT_TRUE(match.found());
}

INSTANTIATE_TEST_SUITE_P(Scrolls, BackdropMatcherTest,
                         ::testing::Values(Drawn{0, 0, 0}, Drawn{1, 0, 0},
                                           // the window shows the seam between two copies
                                           Drawn{50, 0, 0}, Drawn{textureWidth - 1, 0, 0},
                                           // an actor in front hides almost half the band
                                           Drawn{37, 5, 24}));

TEST(BackdropMatcher, HiddenBackdropIsNotFound)
{
    const sf::Image texture = noiseTexture();
    const BackdropMatcher matcher(texture, top, rows, screenWidth);
    EXPECT_FALSE(matcher.match(matcher.band(drawn(texture, matcher, 10, 0, screenWidth / 2 + 1))).found());
    // A capture cut short by a smaller window reads as black where it lacks rows.
    const e2e::Screenshot whole = drawn(texture, matcher, 10);
    std::vector<e2e::Rgb> firstRow;
    for (int x = 0; x < screenWidth; ++x)
        firstRow.push_back(whole.at(x, rows.front()));
    const e2e::Screenshot cut({0, rows.front(), screenWidth, rows.front() + 1}, firstRow);
    EXPECT_FALSE(matcher.match(matcher.band(cut)).found());
}

TEST(ScrollTrack, UnwrapsAcrossTheSeamBothWays)
{
    struct Case {
        std::vector<int> readings;
        long scrolled;
    };
    const std::vector<Case> cases = {
        {{0, 5, 10}, 10},       // plain walking
        {{1000, 20, 60}, 1084}, // forwards over the seam
        {{10, 1000}, -24},      // backwards over it
        {{0, 511, 1022}, 1022}, // just under half a period at a time
        {{0, 513}, 513 - 1024}, // over half: taken as the shorter way back
    };
    for (const Case& c : cases) {
        ScrollTrack track(1024, 400);
        auto at = ScrollTrack::Clock::time_point();
        for (const int reading : c.readings)
            track.add(reading, at += std::chrono::milliseconds(100));
        EXPECT_EQ(track.scrolled(), c.scrolled) << "first reading " << c.readings.front();
        EXPECT_FALSE(track.lostTrack());
    }
}

TEST(ScrollTrack, GapLongEnoughForHalfAPeriodLosesTrack)
{
    // At 400 px/s half of 1024 px takes 1.28 s.
    ScrollTrack kept(1024, 400), lost(1024, 400);
    const auto start = ScrollTrack::Clock::time_point();
    kept.add(0, start);
    kept.add(0, start + std::chrono::milliseconds(1279));
    lost.add(0, start);
    lost.add(0, start + std::chrono::milliseconds(1280));
    EXPECT_FALSE(kept.lostTrack());
    EXPECT_TRUE(lost.lostTrack());
}

} // namespace
