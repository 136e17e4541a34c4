// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Filling the asset store from the real resource tree, against loading the
// same files with plain SFML calls.

#include "AssetManager.h"
#include "InTurn.h"
#include "LevelAssets.h"
#include "Offscreen.h"

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path resources = KORVANDI_BENCH_RES;

std::vector<std::string> filesIn(const fs::path& directory)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        files.push_back(entry.path().string());
    return files;
}

template <typename Asset>
void loadEach(const std::vector<std::string>& files, benchmark::State& state)
{
    std::vector<Asset> assets(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!assets[i].loadFromFile(files[i]))
            state.SkipWithError(("cannot load " + files[i]).c_str());
    }
}

// Both sides load in the state the game's own start-up is in, after its
// first texture and sound: a graphics resource keeps SFML's shared context
// alive, none is active on this thread, and a sound buffer keeps OpenAL's
// device open. Otherwise the side that frees the last buffer would pay for
// closing and reopening the device, several milliseconds, on every load.
void prepareLoads()
{
    leaveContextInactive();
    static const sf::SoundBuffer keepsTheAudioDeviceOpen;
}

// Empties the store first, so every load creates its assets anew, as the
// reference's do.
void gameStartup()
{
    emptyAssetStore();
    AssetManager::addTextures(resources / "textures");
    AssetManager::addFonts(resources / "fonts");
    AssetManager::addSounds(resources / "audio" / "sounds");
}

// The same files, listed once beforehand, loaded with plain SFML calls.
class ReferenceStartup {
public:
    explicit ReferenceStartup(benchmark::State& state)
        : state(state), textures(filesIn(resources / "textures")), fonts(filesIn(resources / "fonts")),
          sounds(filesIn(resources / "audio" / "sounds"))
    {
    }

    void operator()()
    {
        loadEach<sf::Texture>(textures, state);
        loadEach<sf::Font>(fonts, state);
        loadEach<sf::SoundBuffer>(sounds, state);
    }

private:
    benchmark::State& state;
    std::vector<std::string> textures;
    std::vector<std::string> fonts;
    std::vector<std::string> sounds;
};

void BM_GameStartup(benchmark::State& state)
{
    prepareLoads();
    for (auto _ : state)
        gameStartup();
    emptyAssetStore();
}
BENCHMARK(BM_GameStartup)->Unit(benchmark::kMillisecond);

void BM_ReferenceStartup(benchmark::State& state)
{
    ReferenceStartup load(state);
    prepareLoads();
    for (auto _ : state)
        load();
}
BENCHMARK(BM_ReferenceStartup)->Unit(benchmark::kMillisecond);

// Both loads in turn, for the ratio.
void BM_StartupsInTurn(benchmark::State& state)
{
    ReferenceStartup load(state);
    prepareLoads();
    timeInTurn(state, gameStartup, load);
    emptyAssetStore();
}
BENCHMARK(BM_StartupsInTurn)->Unit(benchmark::kMillisecond);

} // namespace
