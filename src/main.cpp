#include "AssetManager.h"
#include "Game.h"

#include <SFML/Audio/Music.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <filesystem>
#include <iostream>

namespace {

bool closeRequested(const sf::Event& event)
{
    return event.type == sf::Event::Closed ||
           (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape);
}

Keys liveKeys()
{
    Keys keys;
    keys.right = sf::Keyboard::isKeyPressed(sf::Keyboard::Right);
    keys.left = sf::Keyboard::isKeyPressed(sf::Keyboard::Left);
    keys.z = sf::Keyboard::isKeyPressed(sf::Keyboard::Z);
    keys.x = sf::Keyboard::isKeyPressed(sf::Keyboard::X);
    return keys;
}

void loadAssets()
{
    AssetManager::addTextures(std::filesystem::path("res/textures"));
    AssetManager::addFonts(std::filesystem::path("res/fonts"));
    AssetManager::addSounds(std::filesystem::path("res/audio/sounds"));
}

} // namespace

int main()
{
    try {
        loadAssets();
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "korvandi: cannot read " << error.path1().string() << ": " << error.code().message() << std::endl;
        return 1;
    }

    // Without the track the level simply runs silently.
    sf::Music music;
    if (music.openFromFile("res/audio/music/level1.wav")) {
        music.setLoop(true);
        music.play();
    }

    sf::RenderWindow window(sf::VideoMode(800, 800, 32), "Korvandi", sf::Style::Default);
    window.setVerticalSyncEnabled(true);

    Game game;
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (closeRequested(event))
                window.close();
        }
        game.update(liveKeys());
        game.draw(window);
        window.display();
    }
    return 0;
}
