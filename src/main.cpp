// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"
#include "Game.h"
#include "game/CommandLine.h"
#include "game/DecoderPool.h"
#include "game/MusicStream.h"
#include "game/SoundDevice.h"
#include "game/desktop/Desktop.h"
#include "shared/PrintableText.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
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

// Without a usable track the level simply runs silently: the line that
// says why, or the empty string.
std::string startMusic(MusicStream& music)
{
    const std::filesystem::path track("res/audio/music/level1.wav");
    if (const std::string reason = music.open(track); !reason.empty())
        return "korvandi: playing without music: " + printableText(track.generic_string()) + ": " + reason;
    music.setLoop(true);
    music.play();
    return "";
}

void openWindow(sf::RenderWindow& window)
{
    window.create(sf::VideoMode(800, 800, 32), "Korvandi", sf::Style::Default);
    centre(window);
    window.setVerticalSyncEnabled(true);
}

// What the level's start makes, in the order it is made: the texture and
// font folders go to the decoder workers before SFML's first OpenGL
// object, the window, which sets OpenGL up (a tenth of a second with
// Mesa's software renderer) while they decode.
struct LevelStart {
    FolderDecoding textures{std::filesystem::path("res/textures"), FolderDecoding::Kind::Textures, levelUsesAsset};
    FolderDecoding fonts{std::filesystem::path("res/fonts"), FolderDecoding::Kind::Fonts, levelUsesAsset};
    sf::RenderWindow window;
};

// Every asset is in the store before the level asks for one, and the
// workers are gone before its first frame. Without a sound device the
// sound files are not read: a sound buffer is an OpenAL object, and
// nothing in the level asks for one.
void loadAssets(LevelStart& start, std::future<std::string>& soundDevice, std::optional<MusicStream>& music)
{
    const std::string noSound = soundDevice.get();
    std::optional<FolderDecoding> sounds;
    std::future<std::string> musicStarted;
    if (noSound.empty()) {
        sounds.emplace(std::filesystem::path("res/audio/sounds"), FolderDecoding::Kind::Sounds);
        // SFML's sound device, the track's worker and the track's opening
        // take some 40 ms, beside the main thread, which opens the window
        // and hands the textures to the driver meanwhile. Its line comes
        // after the store's.
        musicStarted = std::async(std::launch::async, [&music] {
            music.emplace();
            return startMusic(*music);
        });
    }
    openWindow(start.window);
    AssetManager::add(start.textures);
    AssetManager::add(start.fonts);
    if (sounds)
        AssetManager::add(*sounds);
    DecoderPool::shared().close();
    if (!noSound.empty()) {
        std::cerr << "korvandi: playing without sound: " << noSound << std::endl;
        return;
    }
    if (const std::string line = musicStarted.get(); !line.empty())
        std::cerr << line << std::endl;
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
    // Held until the game ends, past SFML's own connection (see Desktop.h).
    const DisplayConnection display;
    if (!display.reachable()) {
        reportNoDisplay();
        return 1;
    }
    quietSoundLibraries();
    // Opening the device takes some milliseconds; the textures load
    // meanwhile.
    std::future<std::string> soundDevice = std::async(std::launch::async, soundDeviceRefusal);
    const SoundsReleased soundsReleased;
    std::optional<MusicStream> music;
    std::unique_ptr<LevelStart> start;
    try {
        start = std::make_unique<LevelStart>();
        loadAssets(*start, soundDevice, music);
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "korvandi: cannot read " << printableText(error.path1().generic_string()) << ": "
                  << error.code().message() << std::endl;
        return 1;
    }

    sf::RenderWindow& window = start->window;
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
