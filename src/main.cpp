// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "CommandLine.h"
#include "DecoderPool.h"
#include "Desktop.h"
#include "Game.h"
#include "MusicStream.h"
#include "PrintableText.h"
#include "SoundDevice.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Keys pressed for another window are not the player's: without the focus
// the level sees none, and a key still held when it comes back counts again.
Keys liveKeys(const sf::Window& window)
{
    Keys keys;
    if (!window.hasFocus())
        return keys;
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
        std::cerr << "korvandi: playing without music: " << printableText(track.generic_string()) << ": " << reason
                  << std::endl;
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

// The files are decoded by the decoder workers while the window opens;
// every asset is in the store before the level asks for one, and the
// workers are gone before its first frame. Without a sound device the
// sound files are not read: a sound buffer is an OpenAL object, and
// nothing in the level asks for one.
void loadAssets(sf::RenderWindow& window, std::future<std::string>& soundDevice, std::optional<MusicStream>& music)
{
    using Kind = FolderDecoding::Kind;
    FolderDecoding textures(std::filesystem::path("res/textures"), Kind::Textures, levelUsesAsset);
    FolderDecoding fonts(std::filesystem::path("res/fonts"), Kind::Fonts, levelUsesAsset);
    const std::string noSound = soundDevice.get();
    std::optional<FolderDecoding> sounds;
    if (noSound.empty()) {
        sounds.emplace(std::filesystem::path("res/audio/sounds"), Kind::Sounds);
        // Its worker gets ready while the others decode.
        music.emplace();
    }
    openWindow(window);
    AssetManager::add(textures);
    AssetManager::add(fonts);
    if (sounds)
        AssetManager::add(*sounds);
    DecoderPool::shared().close();
    if (!noSound.empty()) {
        std::cerr << "korvandi: playing without sound: " << noSound << std::endl;
        return;
    }
    startMusic(*music);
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

int main(int argc, char* argv[])
{
    plainLineEnds();
    if (const auto status = answerCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr))
        return *status;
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
        std::cerr << "korvandi: cannot read " << printableText(error.path1().generic_string()) << ": "
                  << error.code().message() << std::endl;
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
        game.update(liveKeys(window));
        game.draw(window);
        window.display();
    }
    return 0;
}
