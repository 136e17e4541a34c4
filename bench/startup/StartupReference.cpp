// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the game's start: every file of the same res tree loaded
// with SFML's own calls, the track opened and played with sf::Music, then
// the game's window opened, with the backdrop drawn in it every frame until
// it is closed. No game code.

#include "game/desktop/Desktop.h"

#include <SFML/Audio/Music.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Event.hpp>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace {

// One table per kind, keyed and filled as the game's store is.
template <typename Asset>
void loadAll(std::map<std::string, Asset>& table, const std::filesystem::path& folder)
{
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        table[entry.path().stem().string()].loadFromFile(entry.path().string());
}

} // namespace

int main()
{
    const DisplayConnection display;
    if (!display.reachable()) {
        std::cerr << "korvandi_startup_reference: cannot open the X display" << std::endl;
        return 1;
    }
    std::map<std::string, sf::Texture> textures;
    std::map<std::string, sf::Font> fonts;
    std::map<std::string, sf::SoundBuffer> sounds;
    loadAll(textures, "res/textures");
    loadAll(fonts, "res/fonts");
    loadAll(sounds, "res/audio/sounds");
    sf::Music music;
    if (music.openFromFile("res/audio/music/level1.wav")) {
        music.setLoop(true);
        music.play();
    }

    sf::RenderWindow window(sf::VideoMode(800, 800, 32), "Korvandi", sf::Style::Default);
    centre(window);
    window.setVerticalSyncEnabled(true);
    const sf::Sprite backdrop(textures["background"]);
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (closeRequested(event))
                window.close();
        }
        window.clear(sf::Color::Black);
        window.draw(backdrop);
        window.display();
    }
    return 0;
}
