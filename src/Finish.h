// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Entity.h"

#include <string>

// The post at the end of the level; it only scrolls with the hero.
class Finish : public Entity {
public:
    Finish();

    std::string entityType() override;
    void tick(EntityList entities) override;
};
