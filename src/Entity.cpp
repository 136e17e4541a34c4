// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Entity.h"

#include "globals.h"

std::string Entity::entityType()
{
    return "";
}

int Entity::getX() const
{
    return worldX;
}

sf::Sprite Entity::getSprite() const
{
    return entitySprite;
}

void Entity::updateRelativePosition(int referenceX)
{
    const float y = entitySprite.getPosition().y;
    const std::int32_t screenX = worldX - referenceX;
    entitySprite.setPosition(static_cast<float>(screenX), y);
}

void Entity::updateRelativePosition(EntityList entities)
{
    // Without a hero there is nothing to scroll against; keep the old place.
    if (Entity* hero = findEntity("Player", entities))
        updateRelativePosition(hero->getX());
}
