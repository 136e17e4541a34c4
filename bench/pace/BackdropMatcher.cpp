// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BackdropMatcher.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The window shows the texture's own colours; the tolerance only absorbs a
// rounding step in a renderer that blends opaque pixels.
constexpr int tolerance = 2;

// Finds the scroll by trying every offset. The constructor copies the wanted texture rows, widened
// by one screen; band() cuts the same rows out of a capture, and match() compares the two at each
// offset and keeps the best count. Both sides follow the order of screenRows, because match()
// pairs them by index alone.
bool near(e2e::Rgb a, e2e::Rgb b)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

} // namespace

BackdropMatcher::BackdropMatcher(const sf::Image& texture, int top, std::vector<int> rows, int screenWidthPx)
    : width(static_cast<int>(texture.getSize().x)), screenWidth(screenWidthPx), screenRows(std::move(rows))
{
    if (width == 0 || screenWidth <= 0 || screenRows.empty())
        throw std::invalid_argument("the backdrop matcher needs a texture, a screen width and rows");
    for (const int y : screenRows) {
        const int textureY = y - top;
        if (textureY < 0 || textureY >= static_cast<int>(texture.getSize().y))
            throw std::invalid_argument("screen row " + std::to_string(y) + " shows no row of the backdrop");
        std::vector<e2e::Rgb> row(static_cast<std::size_t>(width + screenWidth));
        // With a texture 1000 wide and a screen of 800, entry 1700 holds column 700 again.
        for (int x = 0; x < width + screenWidth; ++x) {
            const sf::Color colour =
                texture.getPixel(static_cast<unsigned>(x % width), static_cast<unsigned>(textureY));
            row[static_cast<std::size_t>(x)] = {colour.r, colour.g, colour.b};
        }
        textureRows.push_back(std::move(row));
    }
}

e2e::Box BackdropMatcher::area() const
{
    const auto [lowest, highest] = std::minmax_element(screenRows.begin(), screenRows.end());
    return {0, *lowest, screenWidth, *highest + 1};
}

std::vector<e2e::Rgb> BackdropMatcher::band(const e2e::Screenshot& shot) const
{
    std::vector<e2e::Rgb> pixels;
    pixels.reserve(screenRows.size() * static_cast<std::size_t>(screenWidth));
    for (const int y : screenRows) {
        // A pixel outside the capture gets a default colour, which keeps the band at the full size
        // match() insists on.
        for (int x = 0; x < screenWidth; ++x)
            pixels.push_back(shot.contains(x, y) ? shot.at(x, y) : e2e::Rgb{});
    }
    return pixels;
}

BackdropMatcher::Match BackdropMatcher::match(const std::vector<e2e::Rgb>& band) const
{
    Match best;
    best.pixels = static_cast<int>(band.size());
    // A band of the wrong size returns with score 0, so found() is false for it.
    if (band.size() != screenRows.size() * static_cast<std::size_t>(screenWidth))
        return best;
    // Starting below zero lets scroll 0 be recorded even when nothing matches.
    best.score = -1;
    for (int scroll = 0; scroll < width; ++scroll) {
        int score = 0;
        for (std::size_t row = 0; row < textureRows.size(); ++row) {
            const e2e::Rgb* shown = band.data() + row * static_cast<std::size_t>(screenWidth);
            // The furthest read is entry width + screenWidth - 2, still inside the widened row.
            const e2e::Rgb* texture = textureRows[row].data() + scroll;
            for (int x = 0; x < screenWidth; ++x)
                score += near(shown[x], texture[x]) ? 1 : 0;
        }
        // On a tie the smallest scroll stays.
        if (score > best.score) {
            best.score = score;
            best.scroll = scroll;
        }
    }
    return best;
}
