#pragma once

#include "Entity.h"

#include <string>

// Look-ups of actors by their exact, case-sensitive type name.
Entity* findEntity(std::string type, EntityList entities);
EntityList findEntities(std::string type, EntityList entities);
