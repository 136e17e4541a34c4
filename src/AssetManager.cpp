// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"

#include "ResourceCheck.h"
#include "ResourceFile.h"
#include "SoundLoad.h"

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
// the empty string.
std::string load(sf::Font& font, const fs::path& file)
{
    // SFML names the file in its own message: in the generic form, as ours do.
    font.loadFromFile(file.generic_string());
    return "";
}

std::string load(sf::SoundBuffer& buffer, const fs::path& file)
{
    return resource::loadSoundBuffer(buffer, file);
}

// Fonts and sounds are few and small: each is checked, then loaded.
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

// Images are most of the start, and the gate inflates a PNG's data once
// more. So the gate works through the files on a thread of its own, a
// second thread decodes each image the gate lets through, and this one only
// hands the images to the graphics driver, all in listing order. The
// decoding thread also says what is skipped, so the lines come in that
// order beside SFML's own.
void loadEach(std::map<std::string, sf::Texture>& table, const std::vector<fs::path>& files)
{
    const Gate refusal = gate(Kind<sf::Texture>{});
    Conveyor<Verdict> verdicts(files.size(), [&](std::size_t i) { return check(refusal, files[i]); });
    // By pointer: sf::Image has no move, and copying its pixels costs more
    // than the thread saves.
    Conveyor<std::unique_ptr<sf::Image>> images(files.size(), [&](std::size_t i) {
        const Verdict verdict = verdicts.take(i);
        reportSkip(files[i], verdict.refusal);
        auto image = std::make_unique<sf::Image>();
        if (!verdict.loads() || !image->loadFromFile(files[i].generic_string()))
            image.reset();
        return image;
    });
    for (std::size_t i = 0; i < files.size(); ++i) {
        sf::Texture& texture = table[filenameNoExtension(files[i])];
        if (const std::unique_ptr<sf::Image> image = images.take(i))
            texture.loadFromImage(*image);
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
