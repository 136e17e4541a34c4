// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Ground.h"

#include "AssetManager.h"
#include "Scenery.h"
#include "globals.h"

namespace {

// Lays a repeated tile along the bottom and shifts it against the hero on each tick; with no hero
// in the list, the strip keeps its place.
constexpr int windowWidth = 800;
constexpr int stripBottom = 850;

} // namespace

Ground::Ground() : sceneryTexture(&AssetManager::getTexture("ground_tile"))
{
    // The extra tile width keeps the window covered while the strip shifts left by up to one tile:
    // a 100 px tile gives 900 px.
    scenery::showRepeated(entitySprite, *sceneryTexture, static_cast<int>(sceneryTexture->getSize().x) + windowWidth);
}

std::string Ground::entityType()
{
    return "Ground";
}

void Ground::tick(EntityList entities)
{
    Entity* hero = findEntity("Player", entities);
    if (hero == nullptr)
        return;
    const int y = stripBottom - static_cast<int>(sceneryTexture->getSize().y);
    const int x = scenery::scrolledX(hero->getX(), sceneryTexture->getSize().x);
    entitySprite.setPosition(static_cast<float>(x), static_cast<float>(y));
}
