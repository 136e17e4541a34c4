#pragma once

#include <SFML/Graphics/RenderTexture.hpp>

// The 800 x 800 render texture every frame is drawn into, made once.
sf::RenderTexture& offscreen();

// What the game finds when it fills its asset store: some graphics resource
// already keeps SFML's shared context alive, and none is active on this
// thread. Without this, whether the loads pay for making a new GL context
// would depend on which benchmark happened to run before.
void leaveContextInactive();
