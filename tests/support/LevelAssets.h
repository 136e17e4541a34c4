// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/System/Vector2.hpp>

#include <filesystem>
#include <string>

void writeImage(const std::filesystem::path& file, sf::Vector2u size, sf::Color colour);

// Empties the asset store's three tables.
void emptyAssetStore();

// The level's textures as solid-colour images of the real art's sizes, and
// the Quicksand font, written to disk once and loaded through the asset store.
namespace level {

const sf::Vector2u heroSize(500, 960);
const sf::Vector2u bagSize(300, 300);
const sf::Vector2u monsterSize(200, 200);
const sf::Vector2u groundSize(256, 200);
const sf::Vector2u backgroundSize(1024, 800);
const sf::Vector2u finishSize(160, 560);

const sf::Color heroColour(40, 80, 200);
const sf::Color jumpColour(40, 160, 200);
const sf::Color attackColour(200, 40, 40);
const sf::Color bagColour(160, 110, 30);
const sf::Color monsterColour(130, 30, 160);
const sf::Color groundColour(210, 160, 80);
const sf::Color backgroundColour(160, 210, 240);
const sf::Color finishColour(30, 160, 30);

// Loads the fixture tree into the asset store, again if it was changed, so
// every test starts from the same textures.
void loadAssets();

// Replaces one stored texture by a solid image of the given size, for tests
// that need other dimensions; loadAssets() restores it.
void replaceTexture(const std::string& key, sf::Vector2u size, sf::Color colour = sf::Color::White);

} // namespace level
