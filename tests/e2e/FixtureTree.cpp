// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FixtureTree.h"

#include "TestFiles.h"

#include <stdexcept>

namespace e2e {

// The member is set before the body runs, so the path helpers called there already see the work
// directory. Parent folders are created too, and existing ones are no error.
FixtureTree::FixtureTree(fs::path workDir) : dir(std::move(workDir))
{
    for (const fs::path& sub : {textures(), fonts(), sounds(), music()})
        fs::create_directories(sub);
}

void FixtureTree::writeTexture(const std::string& key, const sf::Image& image)
{
    const fs::path file = textures() / (key + ".png");
    // SFML reports a failed save only by its return value; throwing stops the test here.
    if (!image.saveToFile(file.string()))
        throw std::runtime_error("cannot write " + file.string());
}

void FixtureTree::writeFont(const std::string& key, const fs::path& ttf)
{
    // Without overwrite_existing, a second font under the same key would throw.
    fs::copy_file(ttf, fonts() / (key + ".ttf"), fs::copy_options::overwrite_existing);
}

void FixtureTree::writeMusic(const std::string& bytes)
{
    writeFile(music() / "level1.wav", bytes);
}

void FixtureTree::writeSound(const std::string& key, const std::string& bytes)
{
    writeFile(sounds() / (key + ".wav"), bytes);
}

const std::vector<std::string>& requiredTextureKeys()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all = {"tomblin", "tomblin_jump", "tomblin_attack"};
        // The bound is inclusive: bag_0 to bag_10, eleven keys.
        for (int i = 0; i <= 10; ++i)
            all.push_back("bag_" + std::to_string(i));
        for (const char* key : {"monster", "ground_tile", "background", "finish"})
            all.push_back(key);
        return all;
    }();
    return keys;
}

sf::Image solidImage(unsigned width, unsigned height, Rgb colour)
{
    sf::Image image;
    image.create(width, height, colour.toColor());
    return image;
}

void paintColumn(sf::Image& image, unsigned x, Rgb colour)
{
    // x must be below the image width, since setPixel does no bounds check.
    for (unsigned y = 0; y < image.getSize().y; ++y)
        image.setPixel(x, y, colour.toColor());
}

} // namespace e2e
