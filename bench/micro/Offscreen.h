// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Graphics/RenderTexture.hpp>

// The 800 x 800 render texture every frame is drawn into, made once.
sf::RenderTexture& offscreen();

// Leaves no GL context active on this thread, while the render texture
// keeps SFML's shared context alive.
void leaveContextInactive();
