// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Entity.h"

#include <string>

// Look-ups of actors by their exact, case-sensitive type name.
Entity* findEntity(std::string type, EntityList entities);
EntityList findEntities(std::string type, EntityList entities);
