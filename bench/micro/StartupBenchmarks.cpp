// Filling the asset store from the real resource tree, against loading the
// same files with plain SFML calls.

#include "AssetManager.h"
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

void emptyStore()
{
    AssetManager::textures.clear();
    AssetManager::fonts.clear();
    AssetManager::sounds.clear();
}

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

// Each run empties the store first, so every load creates its assets anew,
// as the reference's do.
void BM_GameStartup(benchmark::State& state)
{
    leaveContextInactive();
    for (auto _ : state) {
        emptyStore();
        AssetManager::addTextures(resources / "textures");
        AssetManager::addFonts(resources / "fonts");
        AssetManager::addSounds(resources / "audio" / "sounds");
    }
    emptyStore();
}
BENCHMARK(BM_GameStartup)->Unit(benchmark::kMillisecond);

void BM_ReferenceStartup(benchmark::State& state)
{
    const std::vector<std::string> textures = filesIn(resources / "textures");
    const std::vector<std::string> fonts = filesIn(resources / "fonts");
    const std::vector<std::string> sounds = filesIn(resources / "audio" / "sounds");
    leaveContextInactive();
    for (auto _ : state) {
        loadEach<sf::Texture>(textures, state);
        loadEach<sf::Font>(fonts, state);
        loadEach<sf::SoundBuffer>(sounds, state);
    }
}
BENCHMARK(BM_ReferenceStartup)->Unit(benchmark::kMillisecond);

} // namespace
