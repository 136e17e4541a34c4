// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Scenery.h"

namespace scenery {

void showRepeated(sf::Sprite& sprite, sf::Texture& texture, int width)
{
    texture.setRepeated(true);
    sprite.setTexture(texture, false);
    // Wider than the texture, it tiles: 800 over 256 shows 3.125 copies.
    sprite.setTextureRect(sf::IntRect(0, 0, width, static_cast<int>(texture.getSize().y)));
}

int scrolledX(int heroX, unsigned textureWidth)
{
    if (textureWidth == 0)
        return 0;
    // The cast keeps the remainder signed: at width 256, heroX 700 gives -188 and -700 gives 188.
    return -heroX % static_cast<int>(textureWidth);
}

} // namespace scenery
