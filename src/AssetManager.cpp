// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AssetManager.h"

#include "OneFilePerName.h"
#include "game/DecoderPool.h"
#include "shared/PrintableText.h"
#include "shared/ResourceLimits.h"

#include <SFML/System/Err.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

using Kind = FolderDecoding::Kind;

namespace {

// What the store keeps of every font SFML has opened: the bytes of the
// font the game wrote, which FreeType reads from for as long as the font
// lives, and what FreeType took to check the player's. Defined ahead of the tables, so that they go after the fonts.
struct FontFile {
    std::vector<unsigned char> bytes;
    std::uint64_t freetypeBytes = 0;
};
std::map<std::string, FontFile> fontFiles;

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
    // SFML opens the font the game wrote from the worker's glyphs, and
    // reads it for as long as the font lives; a move keeps the bytes where
    // they are, and those of a font the key held before go only once SFML
    // has let them go.
    std::vector<unsigned char> bytes = std::move(outcome.font);
    const SfmlQuiet quiet;
    const bool opened = font.loadFromMemory(bytes.data(), bytes.size());
    fontFiles[key] = {std::move(bytes), outcome.result.answer.fontBytes};
    return opened ? "" : "SFML cannot open the font the game wrote of its glyphs";
}

std::string put(sf::SoundBuffer& buffer, DecoderPool::Outcome& outcome)
{
    const decoding::Answer& sound = outcome.result.answer;
    const SfmlQuiet quiet;
    if (!buffer.loadFromSamples(reinterpret_cast<const sf::Int16*>(outcome.result.room.data()),
                                sound.frames * sound.channels, sound.channels, sound.sampleRate))
        return "SFML cannot make a sound buffer of it";
    return "";
}

// What an asset holds in memory for the rest of the game: a texture's
// pixels, in the graphics driver; a sound's samples, in SFML's buffer and
// in OpenAL's; the bytes of the font the game wrote and what FreeType
// allocated for the player's, about what it allocates for the game's.
std::uint64_t heldBy(const sf::Texture& texture)
{
    return resource::imageBytes(texture.getSize().x, texture.getSize().y).value_or(0);
}

std::uint64_t heldBy(const sf::SoundBuffer& buffer)
{
    return std::uint64_t{buffer.getSampleCount()} * sizeof(sf::Int16) * 2;
}

std::uint64_t heldBy(const FontFile& font)
{
    return font.bytes.size() + font.freetypeBytes;
}

// What a worker's result will hold once in the store.
std::uint64_t willHold(Kind kind, const DecoderPool::Outcome& outcome)
{
    const decoding::Answer& answer = outcome.result.answer;
    switch (kind) {
    case Kind::Textures:
        return resource::imageBytes(answer.width, answer.height).value_or(0);
    case Kind::Fonts:
        return outcome.font.size() + answer.fontBytes;
    case Kind::Sounds:
        break;
    }
    return answer.frames * answer.channels * sizeof(sf::Int16) * 2;
}

template <typename Table>
std::uint64_t heldByAll(const Table& table)
{
    std::uint64_t all = 0;
    for (const auto& entry : table)
        all += heldBy(entry.second);
    return all;
}

// The fonts the table holds: the bytes of one no longer in it go with the
// next font of its key.
std::uint64_t heldByFonts(const std::map<std::string, sf::Font>& table)
{
    std::uint64_t all = 0;
    for (const auto& entry : table) {
        if (const auto file = fontFiles.find(entry.first); file != fontFiles.end())
            all += heldBy(file->second);
    }
    return all;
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
    // The files in the order the store's budget admits them: those the
    // level uses first, then by name. The batch's jobs go in this order.
    std::vector<std::size_t> order;
    std::vector<bool> levelFile;
    std::shared_ptr<DecoderPool::Batch> batch;
};

FolderDecoding::FolderDecoding(fs::path path, Kind kind, std::function<bool(const std::string&)> levelUses)
    : files(std::make_unique<Files>())
{
    files->path = path;
    files->kind = kind;
    FilesTaken taken = oneFilePerName(filesOf(path), shippedWithTheGame);
    for (const std::string& line : taken.lines)
        std::cerr << "korvandi: " << line << std::endl;
    files->files = std::move(taken.files);
    const std::size_t count = files->files.size();
    for (const fs::path& file : files->files)
        files->levelFile.push_back(levelUses(filenameNoExtension(file)));
    for (std::size_t i = 0; i < count; ++i)
        files->order.push_back(i);
    // Which files the budget admits depends on their names alone, not on
    // the order the file system lists them in.
    std::sort(files->order.begin(), files->order.end(), [this](std::size_t a, std::size_t b) {
        if (files->levelFile[a] != files->levelFile[b])
            return bool(files->levelFile[a]);
        return files->files[a].filename().string() < files->files[b].filename().string();
    });
    std::vector<DecoderPool::Job> jobs;
    for (const std::size_t i : files->order)
        jobs.push_back({taskOf(kind), files->files[i], files->levelFile[i]});
    files->batch = DecoderPool::shared().submit(std::move(jobs));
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
    // Each file is admitted, in the budget's order, as soon as its decoder
    // and those of the files ahead of it are done, so that few results
    // wait; its line waits for its turn in listing order.
    std::uint64_t held = heldByAll(textures) + heldByAll(sounds) + heldByFonts(fonts);
    const auto admit = [&](std::size_t i, DecoderPool::Outcome& outcome) -> std::string {
        const std::string& key = keys[i];
        if (!outcome.result.refusal.empty() || outcome.passedOver)
            return outcome.result.refusal;
        const std::uint64_t before = work.kind == Kind::Textures ? heldBy(textures[key])
                                     : work.kind == Kind::Fonts  ? (fontFiles.count(key) ? heldBy(fontFiles[key]) : 0)
                                                                 : heldBy(sounds[key]);
        const std::uint64_t after = held - before + willHold(work.kind, outcome);
        // The level's own files are never skipped for the others'.
        if (!work.levelFile[i] && after > resource::mostStoreBytes)
            return resource::storeBudgetRefusal();
        std::string refusal = work.kind == Kind::Textures ? put(textures[key], outcome)
                              : work.kind == Kind::Fonts  ? put(fonts[key], outcome, key)
                                                          : put(sounds[key], outcome);
        if (refusal.empty())
            held = after;
        return refusal;
    };
    std::vector<std::optional<DecoderPool::Outcome>> done(count);
    std::vector<std::optional<std::string>> lines(count);
    std::size_t admitted = 0;
    std::size_t printed = 0;
    for (std::size_t j = work.batch->next(admitted); j < count; j = work.batch->next(admitted)) {
        done[j] = std::move(work.batch->outcome(j));
        for (; admitted < count && done[admitted]; ++admitted) {
            lines[work.order[admitted]] = admit(work.order[admitted], *done[admitted]);
            done[admitted].reset();
        }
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
