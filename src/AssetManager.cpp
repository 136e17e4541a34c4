// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"

#include "FontCheck.h"
#include "ImageDecoder.h"
#include "PrintablePath.h"
#include "ResourceFile.h"
#include "SoundDecoder.h"

#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <utility>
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

void reportSkip(const fs::path& file, const std::string& refusal)
{
    if (!refusal.empty())
        std::cerr << "korvandi: skipping " << printablePath(file) << ": " << refusal << std::endl;
}

// The files of a path in listing order: a directory's entries, or the path
// itself. A missing path is not an error: it is taken as a single file,
// whose entry keeps the empty asset. Other status errors leave as
// filesystem_error.
std::vector<fs::path> filesOf(const fs::path& path)
{
    if (!fs::is_directory(fs::status(path)))
        return {path};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(path))
        files.push_back(path / entry.path().filename());
    return files;
}

// A font FreeType opens and whose glyphs fit SFML's first page is handed
// to SFML, which opens it again from its file; should SFML still fail, its
// message names the path in the generic form, as ours do.
std::string load(sf::Font& font, const fs::path& file)
{
    resource::FileBytes read = resource::readFileBytes(file);
    if (!read.error.empty())
        return read.error;
    std::string refusal = resource::fontRefusal(std::move(read.bytes));
    if (refusal.empty())
        font.loadFromFile(file.generic_string());
    return refusal;
}

// A sound is decoded by the decoder its bytes call for, and SFML gets only
// the samples: it copies them, and OpenAL copies them again; the game's
// own copy goes as soon as SFML has them.
std::string load(sf::SoundBuffer& buffer, const fs::path& file)
{
    resource::FileBytes read = resource::readFileBytes(file);
    if (!read.error.empty())
        return read.error;
    const resource::DecodedSound sound = resource::decodeSound(std::move(read.bytes));
    if (sound.refusal.empty())
        buffer.loadFromSamples(sound.samples.data(), sound.samples.size(), sound.channelCount, sound.sampleRate);
    return sound.refusal;
}

// Fonts and sounds are few and small: each is loaded in turn. Whatever
// happens, the key exists: a skipped file leaves the empty asset under it,
// and only regular files are loaded.
template <typename Asset>
void addAll(std::map<std::string, Asset>& table, const fs::path& path)
{
    for (const fs::path& file : filesOf(path)) {
        Asset& asset = table[filenameNoExtension(file)];
        const resource::NotRegular entry = resource::notRegularFile(file);
        reportSkip(file, entry.passedOver() ? entry.skipReason() : load(asset, file));
    }
}

// A texture file as the decoding thread hands it over: its image, or why
// it is skipped; neither for a file passed over quietly.
struct DecodedTexture {
    std::unique_ptr<sf::Image> image;
    std::string refusal;
};

DecodedTexture decode(const fs::path& file, unsigned largest)
{
    DecodedTexture texture;
    if (const resource::NotRegular entry = resource::notRegularFile(file); entry.passedOver()) {
        texture.refusal = entry.skipReason();
        return texture;
    }
    resource::FileBytes read = resource::readFileBytes(file);
    if (!read.error.empty()) {
        texture.refusal = read.error;
        return texture;
    }
    const resource::DecodedImage decoded = resource::decodeImage(std::move(read.bytes), largest);
    if (!decoded.refusal.empty()) {
        texture.refusal = decoded.refusal;
        return texture;
    }
    // By pointer: sf::Image has no move, and one copy of the pixels, into
    // the image, is enough.
    texture.image = std::make_unique<sf::Image>();
    texture.image->create(decoded.width, decoded.height, decoded.pixels.data());
    return texture;
}

template <typename Asset>
Asset& lookUp(std::map<std::string, Asset>& table, const std::string& key, const char* kind, const fs::path& source)
{
    const auto found = table.find(key);
    if (found == table.end()) {
        std::cerr << "korvandi: missing " << kind << " \"" << key << "\" (no file " << key << ".* in "
                  << (source.empty() ? "any loaded directory" : printablePath(source)) << ")" << std::endl;
        // _Exit, not exit: the static tables' destructors would talk to a
        // graphics context that may be half torn down at this point.
        std::_Exit(EXIT_FAILURE);
    }
    return found->second;
}

} // namespace

// Images are most of the start: a thread of their own reads and decodes
// the files, in listing order, from the moment the decoding is made, while
// this one, the only one that may talk to the graphics driver, hands each
// image to it and says what is skipped, in the same order.
struct TextureDecoding::Files {
    explicit Files(const fs::path& folder)
        : path(folder), files(filesOf(folder)), largest(sf::Texture::getMaximumSize()),
          decoded(files.size(), [this](std::size_t i) { return decode(files[i], largest); })
    {
    }

    fs::path path;
    std::vector<fs::path> files;
    unsigned largest;
    Conveyor<DecodedTexture> decoded;
};

TextureDecoding::TextureDecoding(fs::path path) : files(std::make_unique<Files>(path)) {}

TextureDecoding::~TextureDecoding() = default;

void AssetManager::addTextures(fs::path path)
{
    TextureDecoding decoding(path);
    addTextures(decoding);
}

void AssetManager::addTextures(TextureDecoding& decoding)
{
    TextureDecoding::Files& work = *decoding.files;
    textureSource = work.path;
    for (std::size_t i = 0; i < work.files.size(); ++i) {
        sf::Texture& texture = textures[filenameNoExtension(work.files[i])];
        const DecodedTexture file = work.decoded.take(i);
        reportSkip(work.files[i], file.refusal);
        if (file.image)
            texture.loadFromImage(*file.image);
    }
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
