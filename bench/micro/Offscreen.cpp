// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Offscreen.h"

#include <stdexcept>

// Creates one render texture on the first call and hands out that same object afterwards;
// releasing the context goes through this call too, so it may itself create the texture.
sf::RenderTexture& offscreen()
{
    static sf::RenderTexture target;
    static const bool created = target.create(800, 800);
    if (!created)
        throw std::runtime_error("cannot create an 800 x 800 render texture");
    return target;
}

void leaveContextInactive()
{
    if (!offscreen().setActive(false))
        throw std::runtime_error("cannot release the render texture's context");
}
