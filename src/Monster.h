// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Clock.h"
#include "Entity.h"

#include <string>

// The flying enemy: waits at its place in the level until the hero's bag
// comes near, then closes in on it and punches it.
class Monster : public Entity {
public:
    Monster();

    std::string entityType() override;
    void tick(EntityList entities) override;

    void damage(int amount);

    Clock punchClock;
    int health;
};
