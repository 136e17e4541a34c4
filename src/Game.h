// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Background.h"
#include "Clock.h"
#include "Entity.h"
#include "Finish.h"
#include "Ground.h"
#include "Monster.h"
#include "Player.h"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/Time.hpp>

#include <memory>
#include <string>

// The four keys the level reads from the live keyboard state, once per step.
struct Keys {
    bool right = false;
    bool left = false;
    bool z = false;
    bool x = false;
};

// Whether a texture, font or sound of `key` stands under a name of the
// game's own files, as the README's table lists them: the images the
// level's actors draw, the status text's font, the sound effects. These go
// first in the store's budget, each with room kept for it.
bool gameTexture(const std::string& key);
bool gameFont(const std::string& key);
bool gameSound(const std::string& key);

// The corner text: sand left and bag health in percent, play time in whole
// seconds, written with a default string stream (six significant digits).
std::string statusString(int leftSand, double leakage, sf::Time playTime);

// The level's state between passes of the frame loop: the clocks, the status
// text and the five actors in roster order. The asset store must be filled
// before a Game is made, since every actor takes its textures when built.
class Game {
public:
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Runs one simulation step if more than 11 whole milliseconds have passed
    // since the previous one ended; a late step never makes up for lost time.
    bool update(Keys keys);
    // Keyboard commands to the hero, one tick per actor, then the status text.
    void step(Keys keys);
    // Draws the layers from back to front: backdrop, other actors, hero, bag,
    // ground strip, status text.
    void draw(sf::RenderTarget& target);

    Clock stepClock;
    Clock gameClock;
    sf::Text statusText;
    bool levelFinished;
    Player hero;
    Ground ground;
    Background backdrop;
    std::unique_ptr<Monster> monster;
    std::unique_ptr<Finish> finish;
    EntityList entities;

private:
    void command(Keys keys);
    void refreshStatus();
};
