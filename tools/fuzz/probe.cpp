// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Loads files the way the game does, with the game's own build, to time a
// fuzzer's find on the real path:
//   korvandi_probe textures|sounds|fonts|music PATH
// PATH is a file or a directory, as the asset store takes it; music is
// opened and played for three seconds, as the level's track is. Run it
// under /usr/bin/time -v for the time and the peak memory.
#include "AssetManager.h"
#include "game/MusicStream.h"

#include <SFML/System/Sleep.hpp>

#include <iostream>
#include <string>

namespace {

int playMusic(const std::filesystem::path& track)
{
    MusicStream music;
    if (const std::string reason = music.open(track); !reason.empty()) {
        std::cerr << "korvandi: playing without music: " << track.generic_string() << ": " << reason << std::endl;
        return 0;
    }
    music.setLoop(true);
    music.play();
    sf::sleep(sf::seconds(3));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: korvandi_probe textures|sounds|fonts|music PATH" << std::endl;
        return 2;
    }
    const std::string kind = argv[1];
    const std::filesystem::path path = argv[2];
    if (kind == "textures")
        AssetManager::addTextures(path);
    else if (kind == "sounds")
        AssetManager::addSounds(path);
    else if (kind == "fonts")
        AssetManager::addFonts(path);
    else if (kind == "music")
        return playMusic(path);
    else {
        std::cerr << "korvandi_probe: unknown kind \"" << kind << "\"" << std::endl;
        return 2;
    }
    AssetManager::sounds.clear();
    return 0;
}
