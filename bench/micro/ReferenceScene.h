// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "WalkingLevel.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>

#include <cstddef>
#include <vector>

// The yardstick for drawing: the level's seven drawables built once and
// drawn with plain SFML calls and no game logic. The sprites replay those the
// game showed in one walking cycle, so the reference draws the same pixels
// as the game and only the game's own work makes a difference.
class ReferenceScene {
public:
    ReferenceScene(std::vector<FrameSprites> frames, const sf::Font& font);

    // Draws the next recorded frame, from the first again after the last.
    void drawNext(sf::RenderTarget& target);

private:
    std::vector<FrameSprites> frames;
    sf::Text status;
    std::size_t next = 0;
};
