#pragma once

#include <SFML/Graphics/RenderTexture.hpp>

// The 800 x 800 render texture every frame is drawn into, made once.
sf::RenderTexture& offscreen();

// What the game finds when it fills its asset store: some graphics resource
// already keeps SFML's shared context alive, and none is active on this
// thread. Without this, what the loads cost would depend on which benchmark
// happened to run before: whether they pay for making a new GL context, and
// whether their textures end up in the render texture's context, where
// Mesa's software renderer draws them several times slower than textures
// made in the shared one.
void leaveContextInactive();
