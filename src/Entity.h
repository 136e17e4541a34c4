// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Graphics/Sprite.hpp>

#include <cstdint>
#include <string>
#include <vector>

class Entity;

// Every actor of the level, in roster order. It owns nothing and is always
// passed by value, so a callee may reorder or shorten its own copy.
using EntityList = std::vector<Entity*>;

// Base of every actor: an image placed on screen and a place along the level.
// Actors are never destroyed through an Entity pointer, so the destructor
// stays non-virtual.
class Entity {
public:
    virtual std::string entityType();
    virtual void tick(EntityList entities) = 0;

    int getX() const;
    sf::Sprite getSprite() const;

    // Screen x = worldX - referenceX; the level scrolls with the hero, so an
    // actor level with the hero sits at the window's left edge.
    void updateRelativePosition(int referenceX);
    void updateRelativePosition(EntityList entities);

    sf::Sprite entitySprite;
    std::int32_t worldX = 0;
};
