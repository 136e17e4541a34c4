// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"

#include "ResourceCheck.h"
#include "SoundLoad.h"

#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <vector>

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

// Why a file must not reach the media library's loader, for each kind of
// asset; made on the loading thread, as only it may ask the graphics
// driver for the largest texture.
using Gate = std::function<std::string(const fs::path&)>;

template <typename Asset>
struct Kind {
};

Gate gate(Kind<sf::Texture>)
{
    const unsigned largest = sf::Texture::getMaximumSize();
    return [largest](const fs::path& file) { return resource::textureRefusal(file, largest); };
}

Gate gate(Kind<sf::Font>)
{
    return resource::fontRefusal;
}

Gate gate(Kind<sf::SoundBuffer>)
{
    return resource::soundRefusal;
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

struct Verdict {
    // Only regular files are loaded; anything else is passed over quietly.
    bool regular = false;
    std::string refusal;
};

// The gate reads every file whole, inflating a PNG's data once more, so it
// works through the files on a second thread, ahead of the loads: on two
// cores the start then takes about as long as the loads alone.
template <typename Asset>
void loadEach(std::map<std::string, Asset>& table, const std::vector<fs::path>& files)
{
    const Gate refusal = gate(Kind<Asset>{});
    std::vector<std::promise<Verdict>> verdicts(files.size());
    // Declared last, so that leaving by an exception waits for the checker
    // before the verdicts go.
    const std::future<void> checker = std::async(std::launch::async, [&] {
        for (std::size_t i = 0; i < files.size(); ++i) {
            try {
                const bool regular = resource::notRegularFile(files[i]).empty();
                verdicts[i].set_value({regular, regular ? refusal(files[i]) : ""});
            } catch (...) {
                verdicts[i].set_exception(std::current_exception());
            }
        }
    });
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Whatever happens below, the key exists: a failed or skipped load
        // leaves the empty asset under it. SFML reports its own failures.
        Asset& asset = table[filenameNoExtension(files[i])];
        Verdict verdict = verdicts[i].get_future().get();
        if (!verdict.regular)
            continue;
        if (verdict.refusal.empty())
            verdict.refusal = load(asset, files[i]);
        if (!verdict.refusal.empty())
            std::cerr << "korvandi: skipping " << files[i].generic_string() << ": " << verdict.refusal << std::endl;
    }
}

template <typename Asset>
void addAll(std::map<std::string, Asset>& table, const fs::path& path)
{
    // A missing path is not an error: it is taken as a single file, whose
    // entry keeps the empty asset. Other status errors leave as
    // filesystem_error.
    std::vector<fs::path> files;
    if (fs::is_directory(fs::status(path))) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            files.push_back(path / entry.path().filename());
    } else {
        files.push_back(path);
    }
    loadEach(table, files);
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
