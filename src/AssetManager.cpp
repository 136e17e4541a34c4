// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"

#include "DecoderPool.h"
#include "PrintableText.h"

#include <SFML/System/Err.hpp>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

using Kind = FolderDecoding::Kind;

namespace {

// The bytes of every font SFML has opened, which FreeType reads from for
// as long as the font lives: defined ahead of the tables, so that they go
// after the fonts.
std::map<std::string, std::vector<unsigned char>> fontFiles;

} // namespace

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

void reportSkip(const fs::path& file, const std::string& refusal)
{
    if (!refusal.empty())
        std::cerr << "korvandi: skipping " << printableText(file.generic_string()) << ": " << refusal << std::endl;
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

decoding::Task taskOf(Kind kind)
{
    switch (kind) {
    case Kind::Textures:
        return decoding::Task::Texture;
    case Kind::Fonts:
        return decoding::Task::Font;
    case Kind::Sounds:
        break;
    }
    return decoding::Task::Sound;
}

// SFML says on its own error output why it refuses what our decoders
// passed (a texture beyond the driver, no memory in OpenAL); the game says
// it in its own line instead.
class SfmlQuiet {
public:
    SfmlQuiet() : kept(sf::err().rdbuf(nullptr)) {}
    ~SfmlQuiet()
    {
        sf::err().rdbuf(kept);
        sf::err().clear();
    }
    SfmlQuiet(const SfmlQuiet&) = delete;
    SfmlQuiet& operator=(const SfmlQuiet&) = delete;

private:
    std::streambuf* kept;
};

// What a worker made of a file, handed to SFML: why SFML would not take
// it, or the empty string.
std::string put(sf::Texture& texture, DecoderPool::Outcome& outcome)
{
    const decoding::Answer& image = outcome.result.answer;
    const SfmlQuiet quiet;
    if (!texture.create(image.width, image.height))
        return "the graphics driver takes no texture of " + std::to_string(image.width) + " x " +
               std::to_string(image.height) + " pixels";
    texture.update(outcome.result.room.data());
    return "";
}

std::string put(sf::Font& font, DecoderPool::Outcome& outcome, const std::string& key)
{
    // SFML opens the very bytes the worker checked, and reads them for as
    // long as the font lives; a move keeps them where they are, and those
    // of a font the key held before go only once SFML has let them go.
    std::vector<unsigned char> bytes = std::move(outcome.bytes);
    const SfmlQuiet quiet;
    const bool opened = font.loadFromMemory(bytes.data(), bytes.size());
    fontFiles[key] = std::move(bytes);
    return opened ? "" : "SFML cannot open the font FreeType passed";
}

std::string put(sf::SoundBuffer& buffer, DecoderPool::Outcome& outcome)
{
    const decoding::Answer& sound = outcome.result.answer;
    const SfmlQuiet quiet;
    if (!buffer.loadFromSamples(reinterpret_cast<const sf::Int16*>(outcome.result.room.data()),
                                decoding::sampleCount(sound), sound.width, sound.height))
        return "SFML cannot make a sound buffer of it";
    return "";
}

template <typename Asset>
Asset& lookUp(std::map<std::string, Asset>& table, const std::string& key, const char* kind, const fs::path& source)
{
    const auto found = table.find(key);
    if (found == table.end()) {
        std::cerr << "korvandi: missing " << kind << " \"" << printableText(key) << "\" (no file " << printableText(key)
                  << ".* in " << (source.empty() ? "any loaded directory" : printableText(source.generic_string()))
                  << ")" << std::endl;
        // _Exit, not exit: the static tables' destructors would talk to a
        // graphics context that may be half torn down at this point.
        std::_Exit(EXIT_FAILURE);
    }
    return found->second;
}

} // namespace

struct FolderDecoding::Files {
    fs::path path;
    Kind kind;
    std::vector<fs::path> files;
    std::shared_ptr<DecoderPool::Batch> batch;
};

FolderDecoding::FolderDecoding(fs::path path, Kind kind, std::function<bool(const std::string&)> levelUses)
    : files(std::make_unique<Files>())
{
    files->path = path;
    files->kind = kind;
    files->files = filesOf(path);
    std::vector<DecoderPool::Job> jobs;
    for (const fs::path& file : files->files)
        jobs.push_back({taskOf(kind), file, levelUses(filenameNoExtension(file))});
    decoding::Request request;
    if (kind == Kind::Textures)
        request.largestTexture = sf::Texture::getMaximumSize();
    files->batch = DecoderPool::shared().submit(std::move(jobs), request);
}

FolderDecoding::~FolderDecoding() = default;

void AssetManager::addTextures(fs::path path)
{
    FolderDecoding decoding(path, Kind::Textures);
    add(decoding);
}

void AssetManager::addFonts(fs::path path)
{
    FolderDecoding decoding(path, Kind::Fonts);
    add(decoding);
}

void AssetManager::addSounds(fs::path path)
{
    FolderDecoding decoding(path, Kind::Sounds);
    add(decoding);
}

void AssetManager::add(FolderDecoding& decoding)
{
    FolderDecoding::Files& work = *decoding.files;
    (work.kind == Kind::Textures ? textureSource : work.kind == Kind::Fonts ? fontSource : soundSource) = work.path;
    const std::size_t count = work.files.size();
    std::vector<std::string> keys;
    // Every file makes its key, whatever becomes of it.
    for (const fs::path& file : work.files) {
        keys.push_back(filenameNoExtension(file));
        if (work.kind == Kind::Textures)
            textures[keys.back()];
        else if (work.kind == Kind::Fonts)
            fonts[keys.back()];
        else
            sounds[keys.back()];
    }
    // Each file goes to SFML as soon as its decoder is done, so that no
    // more than the workers' results wait; its line waits for its turn in
    // listing order. Of two files with one key, the later listed that
    // loads is the one kept, as if they had loaded one after another.
    std::vector<std::optional<std::string>> lines(count);
    std::map<std::string, std::size_t> loadedFrom;
    std::size_t printed = 0;
    for (std::size_t i = work.batch->next(); i < count; i = work.batch->next()) {
        DecoderPool::Outcome outcome = std::move(work.batch->outcome(i));
        std::string refusal = outcome.result.refusal;
        const std::string& key = keys[i];
        const auto earlier = loadedFrom.find(key);
        if (refusal.empty() && !outcome.passedOver && (earlier == loadedFrom.end() || earlier->second < i)) {
            if (work.kind == Kind::Textures)
                refusal = put(textures[key], outcome);
            else if (work.kind == Kind::Fonts)
                refusal = put(fonts[key], outcome, key);
            else
                refusal = put(sounds[key], outcome);
            if (refusal.empty())
                loadedFrom[key] = i;
        }
        lines[i] = refusal;
        for (; printed < count && lines[printed]; ++printed)
            reportSkip(work.files[printed], *lines[printed]);
    }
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
