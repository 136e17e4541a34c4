// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The resource trees the tests start the game in, and the images they put
// into them.

#include "Screenshot.h"

#include <SFML/Graphics/Image.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// The resource tree the game loads from its working directory: res/textures,
// res/fonts, res/audio/sounds and res/audio/music.
class FixtureTree {
public:
    explicit FixtureTree(fs::path workDir);

    const fs::path& workDir() const { return dir; }
    fs::path res() const { return dir / "res"; }
    fs::path textures() const { return res() / "textures"; }
    fs::path fonts() const { return res() / "fonts"; }
    fs::path sounds() const { return res() / "audio" / "sounds"; }
    fs::path music() const { return res() / "audio" / "music"; }

    void writeTexture(const std::string& key, const sf::Image& image);
    void writeFont(const std::string& key, const fs::path& ttf);
    void writeMusic(const std::string& bytes);
    void writeSound(const std::string& key, const std::string& bytes);

private:
    fs::path dir;
};

// Every texture key the level asks the store for.
const std::vector<std::string>& requiredTextureKeys();

// A solid image, optionally with one-pixel marker columns.
sf::Image solidImage(unsigned width, unsigned height, Rgb colour);
void paintColumn(sf::Image& image, unsigned x, Rgb colour);

} // namespace e2e
