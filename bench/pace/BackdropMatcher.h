// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Screenshot.h"

#include <SFML/Graphics/Image.hpp>

#include <vector>

// Finds how far the repeated backdrop has scrolled from a few screen rows of
// a frame. The backdrop stands at x = -(s % width), so screen pixel (x, y)
// shows texture pixel ((x + s) mod width, y - top); the scroll s in
// [0, width) is the one under which most captured pixels equal the texture.
// Whatever stands in front of the backdrop only lowers that count a little.
class BackdropMatcher {
public:
    struct Match {
        int scroll = 0;
        int score = 0;  // captured pixels equal to the texture under `scroll`
        int pixels = 0; // captured pixels compared
        // Half the pixels or more: the backdrop was found.
        bool found() const { return pixels > 0 && 2 * score >= pixels; }
    };

    // `rows` are screen rows across `screenWidth` columns; each must show a
    // texture row when the backdrop's top edge is at screen y `top`.
    BackdropMatcher(const sf::Image& texture, int top, std::vector<int> rows, int screenWidth);

    // The screen area whose capture holds every row.
    e2e::Box area() const;
    // The rows' pixels out of a capture of area(), row after row.
    std::vector<e2e::Rgb> band(const e2e::Screenshot& shot) const;
    Match match(const std::vector<e2e::Rgb>& band) const;

    int period() const { return width; }

private:
    int width;
    int screenWidth;
    std::vector<int> screenRows;
    // Each row's texture pixels, repeated to width + screenWidth so that any
    // scroll reads them without wrapping.
    std::vector<std::vector<e2e::Rgb>> textureRows;
};
