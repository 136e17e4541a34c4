// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"

#include "FontCheck.h"
#include "ImageDecoder.h"
#include "ResourceFile.h"
#include "SoundDecoder.h"

#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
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

// Why a file must not reach the media library's loader, for fonts and
// sounds.
using Gate = std::function<std::string(const fs::path&)>;

template <typename Asset>
struct Kind {
};

Gate gate(Kind<sf::Font>)
{
    return [](const fs::path& file) { return resource::fontRefusal(resource::readFileBytes(file)); };
}

// Runs one step for every file, in listing order, on a thread of its own,
// ahead of the thread that takes the results.
template <typename Result>
class Conveyor {
public:
    template <typename Step>
    Conveyor(std::size_t count, Step step) : results(count)
    {
        worker = std::async(std::launch::async, [this, count, step] {
            for (std::size_t i = 0; i < count; ++i) {
                try {
                    results[i].set_value(step(i));
                } catch (...) {
                    results[i].set_exception(std::current_exception());
                }
            }
        });
    }
    Conveyor(const Conveyor&) = delete;
    Conveyor& operator=(const Conveyor&) = delete;

    Result take(std::size_t i) { return results[i].get_future().get(); }

private:
    std::vector<std::promise<Result>> results;
    // Declared last, so that leaving by an exception waits for the thread
    // before the results go.
    std::future<void> worker;
};

struct Verdict {
    // Only regular files are loaded; anything else is passed over quietly.
    bool regular = false;
    std::string refusal;

    bool loads() const { return regular && refusal.empty(); }
};

Verdict check(const Gate& refusal, const fs::path& file)
{
    const bool regular = resource::notRegularFile(file).empty();
    return {regular, regular ? refusal(file) : ""};
}

void reportSkip(const fs::path& file, const std::string& refusal)
{
    if (!refusal.empty())
        std::cerr << "korvandi: skipping " << file.generic_string() << ": " << refusal << std::endl;
}

// Loads a file the gate let through: what the loader itself refuses, or
// the empty string. A font that passed the check is one SFML opens, so it
// is loaded from its file as before. SFML names the file in its own
// message: in the generic form, as ours do, on Windows too.
std::string load(sf::Font& font, const fs::path& file)
{
    font.loadFromFile(file.generic_string());
    return "";
}

// Fonts are few and small: each is checked, then loaded.
template <typename Asset>
void loadEach(std::map<std::string, Asset>& table, const std::vector<fs::path>& files)
{
    const Gate refusal = gate(Kind<Asset>{});
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Whatever happens below, the key exists: a failed or skipped load
        // leaves the empty asset under it. SFML reports its own failures.
        Asset& asset = table[filenameNoExtension(files[i])];
        Verdict verdict = check(refusal, files[i]);
        if (verdict.loads())
            verdict.refusal = load(asset, files[i]);
        reportSkip(files[i], verdict.refusal);
    }
}

// A sound is decoded by libsndfile, which says itself what it cannot read,
// and SFML gets only the samples. As above, every file has its key.
void loadEach(std::map<std::string, sf::SoundBuffer>& table, const std::vector<fs::path>& files)
{
    for (const fs::path& file : files) {
        sf::SoundBuffer& buffer = table[filenameNoExtension(file)];
        if (!resource::notRegularFile(file).empty())
            continue;
        const resource::DecodedSound sound = resource::decodeSound(resource::readFileBytes(file));
        if (sound.refusal.empty())
            buffer.loadFromSamples(sound.samples.data(), sound.samples.size(), sound.channelCount, sound.sampleRate);
        reportSkip(file, sound.refusal);
    }
}

// A texture file as the loading thread receives it: its image, or why it
// is skipped; neither for a file passed over.
struct DecodedTexture {
    std::unique_ptr<sf::Image> image;
    std::string refusal;
};

DecodedTexture decode(const fs::path& file, unsigned largest)
{
    DecodedTexture texture;
    if (!resource::notRegularFile(file).empty())
        return texture;
    const resource::DecodedImage decoded = resource::decodeImage(resource::readFileBytes(file), largest);
    if (!decoded.refusal.empty()) {
        texture.refusal = decoded.refusal;
        return texture;
    }
    // By pointer: sf::Image has no move, and copying its pixels twice costs
    // more than the thread saves.
    texture.image = std::make_unique<sf::Image>();
    texture.image->create(decoded.width, decoded.height, decoded.pixels.data());
    return texture;
}

// Images are most of the start: a thread of their own reads and decodes
// the files, in listing order, while this one, the only one that may talk
// to the graphics driver, hands each image to it and says what is
// skipped, in the same order.
void loadEach(std::map<std::string, sf::Texture>& table, const std::vector<fs::path>& files)
{
    const unsigned largest = sf::Texture::getMaximumSize();
    Conveyor<DecodedTexture> decoded(files.size(), [&](std::size_t i) { return decode(files[i], largest); });
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Whatever happens below, the key exists: a skipped file leaves the
        // empty texture under it.
        sf::Texture& texture = table[filenameNoExtension(files[i])];
        const DecodedTexture file = decoded.take(i);
        reportSkip(files[i], file.refusal);
        if (file.image)
            texture.loadFromImage(*file.image);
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
