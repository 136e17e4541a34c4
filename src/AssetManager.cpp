// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"

#include "ResourceCheck.h"
#include "SoundLoad.h"

#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;

std::map<std::string, sf::Texture> AssetManager::textures;
std::map<std::string, sf::Font> AssetManager::fonts;
std::map<std::string, sf::SoundBuffer> AssetManager::sounds;

fs::path AssetManager::textureSource;
fs::path AssetManager::fontSource;
fs::path AssetManager::soundSource;

std::string filenameNoExtension(fs::path path)
{
    // path::stem already keeps "." and ".." whole and treats a leading
    // period as part of the name.
    return path.filename().stem().string();
}

namespace {

// Why a file must not reach the media library's loader for this kind of
// asset, or the empty string.
std::string refusal(const sf::Texture&, const fs::path& file)
{
    return resource::textureRefusal(file, sf::Texture::getMaximumSize());
}

std::string refusal(const sf::Font&, const fs::path& file)
{
    return resource::fontRefusal(file);
}

std::string refusal(const sf::SoundBuffer&, const fs::path& file)
{
    return resource::soundRefusal(file);
}

// Loads a file the gate let through: what the loader itself refuses, or
// the empty string.
template <typename Asset>
std::string load(Asset& asset, const fs::path& file)
{
    asset.loadFromFile(file.string());
    return "";
}

std::string load(sf::SoundBuffer& buffer, const fs::path& file)
{
    return resource::loadSoundBuffer(buffer, file);
}

template <typename Asset>
void loadEntry(std::map<std::string, Asset>& table, const fs::path& file)
{
    // Whatever happens below, the key exists: a failed or skipped load
    // leaves the empty asset under it. SFML reports its own failures.
    Asset& asset = table[filenameNoExtension(file)];
    if (!resource::notRegularFile(file).empty())
        return;
    std::string reason = refusal(asset, file);
    if (reason.empty())
        reason = load(asset, file);
    if (!reason.empty())
        std::cerr << "korvandi: skipping " << file.generic_string() << ": " << reason << std::endl;
}

template <typename Asset>
void addAll(std::map<std::string, Asset>& table, const fs::path& path)
{
    // A missing path is not an error: it is taken as a single file, whose
    // entry keeps the empty asset. Other status errors leave as
    // filesystem_error.
    if (fs::is_directory(fs::status(path))) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            loadEntry(table, path / entry.path().filename());
    } else {
        loadEntry(table, path);
    }
}

template <typename Asset>
Asset& lookUp(std::map<std::string, Asset>& table, const std::string& key, const char* kind, const fs::path& source)
{
    const auto found = table.find(key);
    if (found == table.end()) {
        std::cerr << "korvandi: missing " << kind << " \"" << key << "\" (no file " << key << ".* in "
                  << (source.empty() ? "any loaded directory" : source.generic_string()) << ")" << std::endl;
        // _Exit, not exit: the static tables' destructors would talk to a
        // graphics context that may be half torn down at this point.
        std::_Exit(EXIT_FAILURE);
    }
    return found->second;
}

} // namespace

void AssetManager::addTextures(fs::path path)
{
    textureSource = path;
    addAll(textures, path);
}

void AssetManager::addFonts(fs::path path)
{
    fontSource = path;
    addAll(fonts, path);
}

void AssetManager::addSounds(fs::path path)
{
    soundSource = path;
    addAll(sounds, path);
}

sf::Texture& AssetManager::getTexture(std::string key)
{
    return lookUp(textures, key, "texture", textureSource);
}

sf::Font& AssetManager::getFonts(std::string key)
{
    return lookUp(fonts, key, "font", fontSource);
}

sf::SoundBuffer& AssetManager::getSounds(std::string key)
{
    return lookUp(sounds, key, "sound", soundSource);
}
