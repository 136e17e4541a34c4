// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Monster.h"

#include "AssetManager.h"
#include "Player.h"
#include "globals.h"

#include <cstdlib>

namespace {

// Runs an enemy that steers by the hero's bag rather than by the hero. A tick ends early once
// health is used up or no Player is found. Otherwise it steps closer if the bag is near enough,
// punches it through the hero where the two sprites overlap, and last updates its relative
// position.
constexpr int chaseRange = 500;
constexpr int chaseStep = 2;
constexpr int punchIntervalMs = 1000;
constexpr double punchStrength = 0.01;

} // namespace

Monster::Monster() : health(5)
{
    worldX = 1000;
    entitySprite.setTexture(AssetManager::getTexture("monster"), false);
    entitySprite.move(0.f, 300.f);
    entitySprite.setScale(0.5f, 0.5f);
}

std::string Monster::entityType()
{
    return "Monster";
}

void Monster::tick(EntityList entities)
{
    if (health <= 0) {
        // At zero scale the sprite's bounds are empty, so the hero's attack no longer intersects
        // it.
        entitySprite.setScale(0.f, 0.f);
        return;
    }
    auto* hero = dynamic_cast<Player*>(findEntity("Player", entities));
    if (hero == nullptr)
        return;

    const sf::Sprite bag = hero->getBagSprite();
    const sf::Vector2f bagPosition = bag.getPosition();
    const sf::Vector2f position = entitySprite.getPosition();
    const int distance = static_cast<int>(bagPosition.x - position.x);
    // Only the horizontal gap counts, cut to whole units: 499.9 still chases, 500 does not.
    if (std::abs(distance) < chaseRange) {
        worldX += bagPosition.x > position.x ? chaseStep : -chaseStep;
        if (bagPosition.y > position.y)
            entitySprite.move(0.f, chaseStep);
        else if (position.y > bagPosition.y)
            entitySprite.move(0.f, -chaseStep);
    }

    if (bag.getGlobalBounds().intersects(entitySprite.getGlobalBounds()) &&
        punchClock.getElapsedTime().asMilliseconds() > punchIntervalMs) {
        hero->punchBag(punchStrength);
        punchClock.restart();
    }
    updateRelativePosition(entities);
}

void Monster::damage(int amount)
{
    health -= amount;
}
