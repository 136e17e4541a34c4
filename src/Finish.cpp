// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Finish.h"

#include "AssetManager.h"

// Stands at world x 2000 and recomputes only its screen x each tick: with the hero at 1500 it
// draws at 500.
Finish::Finish()
{
    entitySprite.setTexture(AssetManager::getTexture("finish"), false);
    worldX = 2000;
    entitySprite.setPosition(0.f, 145.f);
}

std::string Finish::entityType()
{
    return "Finish";
}

void Finish::tick(EntityList entities)
{
    updateRelativePosition(entities);
}
