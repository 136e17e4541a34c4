// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "Desktop.h"
#include "Game.h"
#include "MusicStream.h"
#include "SoundDevice.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>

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
void startMusic(MusicStream& music)
{
    const std::filesystem::path track("res/audio/music/level1.wav");
    if (const std::string reason = music.open(track); !reason.empty()) {
        std::cerr << "korvandi: playing without music: " << track.generic_string() << ": " << reason << std::endl;
        return;
    }
    music.setLoop(true);
    music.play();
}

void openWindow(sf::RenderWindow& window)
{
    window.create(sf::VideoMode(800, 800, 32), "Korvandi", sf::Style::Default);
    centre(window);
    window.setVerticalSyncEnabled(true);
}

// The textures decode on a thread of their own while the window opens;
// every asset is in the store before the level asks for one. Without a
// sound device the sound files are not read: a sound buffer is an OpenAL
// object, and nothing in the level asks for one.
void loadAssets(sf::RenderWindow& window, std::future<std::string>& soundDevice, std::optional<MusicStream>& music)
{
    TextureDecoding textures(std::filesystem::path("res/textures"));
    openWindow(window);
    AssetManager::addTextures(textures);
    AssetManager::addFonts(std::filesystem::path("res/fonts"));
    if (const std::string reason = soundDevice.get(); !reason.empty()) {
        std::cerr << "korvandi: playing without sound: " << reason << std::endl;
        return;
    }
    AssetManager::addSounds(std::filesystem::path("res/audio/sounds"));
    startMusic(music.emplace());
}

// SFML closes the sound device with the last sound object. On Windows,
// OpenAL hangs the way out of the process when that happens in the static
// tables' destructors, after main; so every sound buffer goes before main
// returns, after the music, which is a local declared later.
struct SoundsReleased {
    SoundsReleased() = default;
    SoundsReleased(const SoundsReleased&) = delete;
    SoundsReleased& operator=(const SoundsReleased&) = delete;
    ~SoundsReleased() { AssetManager::sounds.clear(); }
};

} // namespace

int main()
{
    plainLineEnds();
    if (!displayReachable()) {
        reportNoDisplay();
        return 1;
    }
    // Opening the device takes some milliseconds; the textures load
    // meanwhile.
    std::future<std::string> soundDevice = std::async(std::launch::async, soundDeviceRefusal);
    const SoundsReleased soundsReleased;
    std::optional<MusicStream> music;
    sf::RenderWindow window;
    try {
        loadAssets(window, soundDevice, music);
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "korvandi: cannot read " << error.path1().generic_string() << ": " << error.code().message()
                  << std::endl;
        return 1;
    }

    Game game;
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (closeRequested(event)) {
                // The sound device goes before the window (see closeForGood).
                music.reset();
                AssetManager::sounds.clear();
                closeForGood(window);
            }
        }
        game.update(liveKeys());
        game.draw(window);
        window.display();
    }
    return 0;
}
