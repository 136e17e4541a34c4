// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReferenceScene.h"

#include <SFML/Graphics/Color.hpp>

#include <utility>

// Takes over the recorded frames and replays them in a loop under a fixed text. The text refers to
// the font without copying it, so the font must outlive the scene.
ReferenceScene::ReferenceScene(std::vector<FrameSprites> recorded, const sf::Font& font)
    : frames(std::move(recorded)), status("Sand: 97.2345%\nBag health: 96%\nTime: 12", font)
{
    status.setFillColor(sf::Color::Black);
    status.setPosition(10.f, 10.f);
}

void ReferenceScene::drawNext(sf::RenderTarget& target)
{
    target.clear(sf::Color::Black);
    for (const sf::Sprite& sprite : frames[next])
        target.draw(sprite);
    target.draw(status);
    // Wraps to 0 after the last frame; the list must not be empty.
    next = (next + 1) % frames.size();
}
