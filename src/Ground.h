// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Entity.h"

#include <SFML/Graphics/Texture.hpp>

#include <string>

// The floor strip along the bottom of the window: "ground_tile" repeated
// side by side, sliding left as the hero walks right. Its bottom edge sits
// at y 850, 50 px below the window, whatever the tile's height.
class Ground : public Entity {
public:
    Ground();

    std::string entityType() override;
    void tick(EntityList entities) override;

    sf::Texture* sceneryTexture;
};
