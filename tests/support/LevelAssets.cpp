// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LevelAssets.h"

#include "TempDir.h"
#include "TestFiles.h"

#include "AssetManager.h"

#include <SFML/Graphics/Image.hpp>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

// Writes solid-colour PNG fixtures to disk and fills the asset store from them. The first
// loadAssets() call builds the tree of files, and later calls reuse it, so the store can be
// emptied or altered between tests and filled again. A failed image write throws instead of
// leaving a file missing.
void writeImage(const fs::path& file, sf::Vector2u size, sf::Color colour)
{
    sf::Image image;
    image.create(size.x, size.y, colour);
    if (!image.saveToFile(file.string()))
        throw std::runtime_error("cannot write " + file.string());
}

// SFML sprites and texts hold only pointers to their texture and font, so none that uses a stored
// one may be drawn after this.
void emptyAssetStore()
{
    AssetManager::textures.clear();
    AssetManager::fonts.clear();
    AssetManager::sounds.clear();
}

namespace level {
namespace {

// dir must stay the first member: the initialisers of textures and fonts call dir.path(), and
// members are initialised in declaration order.
struct Tree {
    TempDir dir;
    fs::path textures = dir.path() / "textures";
    fs::path fonts = dir.path() / "fonts";

    Tree()
    {
        fs::create_directories(textures);
        fs::create_directories(fonts);
        writeImage(textures / "tomblin.png", heroSize, heroColour);
        writeImage(textures / "tomblin_jump.png", heroSize, jumpColour);
        writeImage(textures / "tomblin_attack.png", heroSize, attackColour);
        // Eleven files, bag_0.png to bag_10.png, as the bound is inclusive.
        for (int stage = 0; stage <= 10; ++stage)
            writeImage(textures / ("bag_" + std::to_string(stage) + ".png"), bagSize, bagColour);
        writeImage(textures / "monster.png", monsterSize, monsterColour);
        writeImage(textures / "ground_tile.png", groundSize, groundColour);
        writeImage(textures / "background.png", backgroundSize, backgroundColour);
        writeImage(textures / "finish.png", finishSize, finishColour);
        fs::copy_file(quicksandFont(), fonts / "quicksand.ttf");
    }
};

} // namespace

void loadAssets()
{
    // If building the tree throws, the static stays uninitialised and the next call tries again.
    static const std::unique_ptr<Tree> tree = std::make_unique<Tree>();
    AssetManager::addTextures(tree->textures);
    AssetManager::addFonts(tree->fonts);
    for (auto& entry : AssetManager::textures)
        entry.second.setRepeated(false);
}

void replaceTexture(const std::string& key, sf::Vector2u size, sf::Color colour)
{
    if (size.x == 0 || size.y == 0) {
        // SFML refuses to load an empty image; an empty texture is what a
        // failed load leaves behind.
        AssetManager::textures[key] = sf::Texture();
        return;
    }
    sf::Image image;
    image.create(size.x, size.y, colour);
    // Reloads the stored texture object in place, so pointers to it stay valid; an unknown key
    // gains a new entry.
    AssetManager::textures[key].loadFromImage(image);
}

} // namespace level
