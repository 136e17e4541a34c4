// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

// The key of a resource file: its file name without the extension. A leading
// period does not start an extension, so ".hidden" keeps its whole name.
std::string filenameNoExtension(std::filesystem::path path);

// The files of one texture directory (or a single file), read and decoded
// into pixels on a thread of their own from the moment this is made, so
// that the game can open its window meanwhile. AssetManager::addTextures
// takes them over; listing the directory may throw filesystem_error here.
class TextureDecoding {
public:
    explicit TextureDecoding(std::filesystem::path path);
    ~TextureDecoding();
    TextureDecoding(const TextureDecoding&) = delete;
    TextureDecoding& operator=(const TextureDecoding&) = delete;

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
    // The textures of a decoding made earlier, handed to the graphics
    // driver in listing order, each as its decode is done.
    static void addTextures(TextureDecoding& decoding);
    static void addFonts(std::filesystem::path path);
    static void addSounds(std::filesystem::path path);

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
