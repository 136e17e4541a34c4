// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WalkingLevel.h"

#include "Clock.h"

namespace {

// Plays a level on a manual clock: a restart sets the clock, each step moves it 12 ms before the
// level runs, and the destructor returns to system time. A cycle of 400 steps thus runs from 100 s
// to 104.8 s.
const sf::Time cycleStart = sf::seconds(100);
const sf::Time stepInterval = sf::milliseconds(12);

Keys rightHeld()
{
    Keys keys;
    keys.right = true;
    return keys;
}

} // namespace

WalkingLevel::WalkingLevel()
{
    restart();
}

WalkingLevel::~WalkingLevel()
{
    Clock::useSystemTime();
}

void WalkingLevel::step()
{
    Clock::advanceManualTime(stepInterval);
    level->step(rightHeld());
    ++stepsTaken;
}

void WalkingLevel::restart()
{
    Clock::setManualTime(cycleStart);
    level = std::make_unique<Game>();
    stepsTaken = 0;
}

FrameSprites spritesOf(Game& game)
{
    return {game.backdrop.getSprite(), game.monster->getSprite(), game.finish->getSprite(),
            game.hero.getSprite(),     game.hero.getBagSprite(),  game.ground.getSprite()};
}

// The walk made here restores system time when it ends, so record before starting another walk.
std::vector<FrameSprites> recordCycle()
{
    WalkingLevel walk;
    std::vector<FrameSprites> frames;
    while (!walk.cycleEnded()) {
        walk.step();
        frames.push_back(spritesOf(walk.game()));
    }
    return frames;
}
