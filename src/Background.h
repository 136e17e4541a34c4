// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Entity.h"

#include <SFML/Graphics/Texture.hpp>

#include <string>

// The backdrop behind everything: "background" repeated side by side, sliding
// with the ground strip, its top edge 763 px above the strip's top edge.
class Background : public Entity {
public:
    Background();

    std::string entityType() override;
    void tick(EntityList entities) override;

    sf::Texture* sceneryTexture;
};
