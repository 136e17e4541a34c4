// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "Desktop.h"
#include "Game.h"
#include "ResourceCheck.h"
#include "ResourceFile.h"

#include <SFML/Audio/Music.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

Keys liveKeys()
{
    Keys keys;
    keys.right = sf::Keyboard::isKeyPressed(sf::Keyboard::Right);
    keys.left = sf::Keyboard::isKeyPressed(sf::Keyboard::Left);
    keys.z = sf::Keyboard::isKeyPressed(sf::Keyboard::Z);
    keys.x = sf::Keyboard::isKeyPressed(sf::Keyboard::X);
    return keys;
}

void reportNoDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        std::cerr << "korvandi: no X display to open a window on (DISPLAY is not set)" << std::endl;
    else
        std::cerr << "korvandi: cannot open the X display \"" << name << "\"" << std::endl;
}

// Without a usable track the level simply runs silently.
void startMusic(sf::Music& music)
{
    const std::filesystem::path track("res/audio/music/level1.wav");
    std::string reason = resource::notRegularFile(track);
    if (reason.empty())
        reason = resource::musicRefusal(track);
    if (!reason.empty()) {
        std::cerr << "korvandi: playing without music: " << track.generic_string() << ": " << reason << std::endl;
        return;
    }
    if (music.openFromFile(track.string())) {
        music.setLoop(true);
        music.play();
    }
}

void loadAssets()
{
    AssetManager::addTextures(std::filesystem::path("res/textures"));
    AssetManager::addFonts(std::filesystem::path("res/fonts"));
    AssetManager::addSounds(std::filesystem::path("res/audio/sounds"));
}

} // namespace

int main()
{
    plainLineEnds();
    if (!displayReachable()) {
        reportNoDisplay();
        return 1;
    }
    try {
        loadAssets();
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "korvandi: cannot read " << error.path1().generic_string() << ": " << error.code().message()
                  << std::endl;
        return 1;
    }

    sf::Music music;
    startMusic(music);

    sf::RenderWindow window(sf::VideoMode(800, 800, 32), "Korvandi", sf::Style::Default);
    centre(window);
    window.setVerticalSyncEnabled(true);

    Game game;
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (closeRequested(event))
                window.close();
        }
        game.update(liveKeys());
        game.draw(window);
        window.display();
    }
    return 0;
}
