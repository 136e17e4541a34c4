// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Game.h"

#include <SFML/Graphics/Sprite.hpp>

#include <array>
#include <memory>
#include <vector>

// The level played with Right held, one step per 12 ms of a manual clock,
// started afresh every cycleSteps steps from the same instant. A cycle holds
// every stretch of play: the walk up to the monster, its chase and punches,
// and the finish post coming into view, so a benchmark that loops over whole
// cycles keeps seeing all of them.
class WalkingLevel {
public:
    static constexpr int cycleSteps = 400;

    // The asset store must hold the level's textures and font.
    WalkingLevel();
    ~WalkingLevel();
    WalkingLevel(const WalkingLevel&) = delete;
    WalkingLevel& operator=(const WalkingLevel&) = delete;

    void step();
    bool cycleEnded() const { return stepsTaken == cycleSteps; }
    void restart();

    Game& game() { return *level; }

private:
    std::unique_ptr<Game> level;
    int stepsTaken = 0;
};

// The six sprites the game draws in one frame, in its drawing order:
// backdrop, monster, finish post, hero, bag, ground strip.
using FrameSprites = std::array<sf::Sprite, 6>;

FrameSprites spritesOf(Game& game);

// The sprites of every frame of one cycle, each taken after its step.
std::vector<FrameSprites> recordCycle();
