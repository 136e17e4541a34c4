// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Background.h"

#include "AssetManager.h"
#include "Scenery.h"
#include "globals.h"

namespace {

// 763 px above the ground strip's top edge (850 - height): a backdrop that
// tall ends exactly where the strip begins.
constexpr int topAboveGroundHeight = 87;

} // namespace

Background::Background() : sceneryTexture(&AssetManager::getTexture("background"))
{
    scenery::showRepeated(entitySprite, *sceneryTexture, 2 * static_cast<int>(sceneryTexture->getSize().x));
}

std::string Background::entityType()
{
    return "Background";
}

void Background::tick(EntityList entities)
{
    Entity* ground = findEntity("Ground", entities);
    Entity* hero = findEntity("Player", entities);
    if (ground == nullptr || hero == nullptr)
        return;
    const sf::Texture* groundTexture = ground->getSprite().getTexture();
    const int groundHeight = groundTexture != nullptr ? static_cast<int>(groundTexture->getSize().y) : 0;
    const int y = topAboveGroundHeight - groundHeight;
    const int x = scenery::scrolledX(hero->getX(), sceneryTexture->getSize().x);
    entitySprite.setPosition(static_cast<float>(x), static_cast<float>(y));
}
