// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

// The key of a resource file: its file name without the extension. A leading
// period does not start an extension, so ".hidden" keeps its whole name.
std::string filenameNoExtension(std::filesystem::path path);

// The files of one resource directory (or a single file), handed to the
// decoder workers from the moment this is made, so that the game can open
// its window meanwhile. The add operation of the kind's table takes them
// over; listing the directory may throw filesystem_error here. Of files
// that share a key only one is taken, with a line (OneFilePerName). Files
// whose key `levelUses` names go first.
class FolderDecoding {
public:
    enum class Kind { Textures, Fonts, Sounds };

    FolderDecoding(
        std::filesystem::path path, Kind kind,
        std::function<bool(const std::string&)> levelUses = [](const std::string&) { return false; });
    ~FolderDecoding();
    FolderDecoding(const FolderDecoding&) = delete;
    FolderDecoding& operator=(const FolderDecoding&) = delete;

private:
    friend class AssetManager;
    struct Files;
    std::unique_ptr<Files> files;
};

// Process-wide store of every texture, font and sound buffer, filled once at
// start-up from the resource directories and read by key for the rest of the
// run. std::map never moves its elements, so the references handed out stay
// valid while later entries are added.
class AssetManager {
public:
    AssetManager() = delete;

    static void addTextures(std::filesystem::path path);
    static void addFonts(std::filesystem::path path);
    static void addSounds(std::filesystem::path path);
    // The files of a decoding made earlier, each put in its table as soon
    // as its decoder is done; the skip lines come in listing order.
    static void add(FolderDecoding& decoding);

    // A key the store lacks ends the program with one line naming the key.
    static sf::Texture& getTexture(std::string key);
    static sf::Font& getFonts(std::string key);
    static sf::SoundBuffer& getSounds(std::string key);

    static std::map<std::string, sf::Texture> textures;
    static std::map<std::string, sf::Font> fonts;
    static std::map<std::string, sf::SoundBuffer> sounds;

private:
    // Where each table was last filled from, for the missing-key message.
    static std::filesystem::path textureSource;
    static std::filesystem::path fontSource;
    static std::filesystem::path soundSource;
};
