// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>

// What the ground strip and the backdrop share: one texture of the store
// repeated side by side in a single sprite, and the band's scrolled offset.
namespace scenery {

// Switches the texture to repeat (in the store, so every user sees it) and
// shows it through a rectangle `width` texture pixels wide and one tall.
void showRepeated(sf::Sprite& sprite, sf::Texture& texture, int width);

// The band's screen x with the hero at world x `heroX`: the truncating
// remainder of -heroX by the texture width, so the band never strays more
// than one tile from the window's left edge. A texture of zero width has no
// period to scroll by and stays at 0.
int scrolledX(int heroX, unsigned textureWidth);

} // namespace scenery
