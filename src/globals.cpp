// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "globals.h"

#include <algorithm>

// Both look-ups work on their own copy of the list, one stopping at the first match, the other
// filtering, so the caller's list stays intact.
Entity* findEntity(std::string type, EntityList entities)
{
    for (Entity* entity : entities) {
        if (entity->entityType() == type)
            return entity;
    }
    return nullptr;
}

EntityList findEntities(std::string type, EntityList entities)
{
    // Only pointers are dropped, no entity is deleted; matches keep their order.
    entities.erase(std::remove_if(entities.begin(), entities.end(),
                                  [&type](Entity* entity) { return entity->entityType() != type; }),
                   entities.end());
    return entities;
}
