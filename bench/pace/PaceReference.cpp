// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the game's pace: a plain SFML loop with the game's
// window, its seven drawables made once from the same files (beside every
// other texture the game holds), its step gate, and nothing else. A step only scrolls the backdrop while Right is held.
// At the end it prints how many steps it walked, so the pace tool can check its own reading of the backdrop against the
// truth.

#include "game/desktop/Desktop.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int windowSize = 800;
constexpr int stepIntervalMs = 11;
constexpr int walkStep = 5;
// Where the game puts the ground strip's bottom edge and the backdrop's top
// edge, both less the ground tile's height.
constexpr float groundBottom = 850.f;
constexpr float backdropTopOverGround = 87.f;

struct UnloadableFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every texture the game's asset store holds, all of them loaded like the
// store's, so both programs keep the same images in memory.
std::map<std::string, sf::Texture> loadTextures()
{
    std::map<std::string, sf::Texture> textures;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("res/textures")) {
        if (!textures[entry.path().stem().string()].loadFromFile(entry.path().string()))
            throw UnloadableFile(entry.path().string());
    }
    return textures;
}

int textureWidth(const sf::Texture& texture)
{
    return static_cast<int>(texture.getSize().x);
}

sf::Sprite sprite(sf::Texture& texture, float x, float y, float scale = 1.f)
{
    sf::Sprite shown(texture);
    shown.setPosition(x, y);
    shown.setScale(scale, scale);
    return shown;
}

sf::Sprite repeated(sf::Texture& texture, int width, float x, float y)
{
    texture.setRepeated(true);
    sf::Sprite shown(texture, sf::IntRect(0, 0, width, static_cast<int>(texture.getSize().y)));
    shown.setPosition(x, y);
    return shown;
}

// Everything the game draws in a pass, where it stands during play.
struct Scene {
    std::map<std::string, sf::Texture> textures = loadTextures();
    sf::Font font;
    sf::Sprite backdrop, monster, finish, hero, bag, ground;
    sf::Text status;
    float backdropTop = 0;

    Scene()
    {
        sf::Texture& groundTexture = texture("ground_tile");
        const auto groundHeight = static_cast<float>(groundTexture.getSize().y);
        ground = repeated(groundTexture, textureWidth(groundTexture) + windowSize, 0.f, groundBottom - groundHeight);
        backdropTop = backdropTopOverGround - groundHeight;
        backdrop = repeated(texture("background"), 2 * backdropWidth(), 0.f, backdropTop);
        monster = sprite(texture("monster"), 140.f, 520.f, 0.5f);
        finish = sprite(texture("finish"), 560.f, 145.f);
        hero = sprite(texture("tomblin"), 50.f, 399.f, 0.3f);
        bag = sprite(texture("bag_0"), 38.f, 549.f, 0.3f);
        if (!font.loadFromFile("res/fonts/quicksand.ttf"))
            throw UnloadableFile("res/fonts/quicksand.ttf");
        status.setFont(font);
        status.setFillColor(sf::Color::Black);
        status.setPosition(10.f, 10.f);
        status.setString("Sand: 97.2345%\nBag health: 96%\nTime: 12");
    }

    sf::Texture& texture(const std::string& key)
    {
        const auto found = textures.find(key);
        if (found == textures.end())
            throw UnloadableFile("res/textures/" + key + ".png");
        return found->second;
    }

    int backdropWidth() { return textureWidth(texture("background")); }

    std::vector<const sf::Drawable*> layers() const
    {
        return {&backdrop, &monster, &finish, &hero, &bag, &ground, &status};
    }
};

} // namespace

int main()
{
    // SFML aborts without an X server; say so in one line instead.
    const DisplayConnection display;
    if (!display.reachable()) {
        std::cerr << "korvandi_pace_reference: cannot open the X display" << std::endl;
        return 1;
    }
    // Our own line names a file that fails to load; SFML's would add more.
    sf::err().rdbuf(nullptr);
    std::optional<Scene> scene;
    try {
        scene.emplace();
    } catch (const UnloadableFile& file) {
        std::cerr << "korvandi_pace_reference: cannot load " << file.what() << std::endl;
        return 1;
    }
    const std::vector<const sf::Drawable*> layers = scene->layers();

    sf::RenderWindow window(sf::VideoMode(windowSize, windowSize, 32), "Korvandi", sf::Style::Default);
    centre(window);
    window.setVerticalSyncEnabled(true);

    const long backdropWidth = scene->backdropWidth();
    sf::Clock stepClock;
    long walked = 0;
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (closeRequested(event))
                window.close();
        }
        const bool right = window.hasFocus() && sf::Keyboard::isKeyPressed(sf::Keyboard::Right);
        if (stepClock.getElapsedTime().asMilliseconds() > stepIntervalMs) {
            if (right) {
                ++walked;
                scene->backdrop.setPosition(static_cast<float>(-(walked * walkStep % backdropWidth)),
                                            scene->backdropTop);
            }
            stepClock.restart();
        }
        window.clear(sf::Color::Black);
        for (const sf::Drawable* layer : layers)
            window.draw(*layer);
        window.display();
    }
    std::cout << "walked " << walked << " steps" << std::endl;
    return 0;
}
