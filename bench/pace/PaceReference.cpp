// The yardstick for the game's pace: a plain SFML loop with the game's
// window, its seven drawables made once from the same files, its step gate,
// and nothing else. A step only scrolls the backdrop while Right is held. At
// the end it prints how many steps it walked, so the pace tool can check its
// own reading of the backdrop against the truth.

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <X11/Xlib.h>

#include <iostream>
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

sf::Texture& loadTexture(sf::Texture& texture, const std::string& key)
{
    const std::string file = "res/textures/" + key + ".png";
    if (!texture.loadFromFile(file))
        throw UnloadableFile(file);
    return texture;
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
    sf::Texture backdropTexture, monsterTexture, finishTexture, heroTexture, bagTexture, groundTexture;
    sf::Font font;
    sf::Sprite backdrop, monster, finish, hero, bag, ground;
    sf::Text status;
    float backdropTop = 0;

    Scene()
    {
        const auto groundHeight = static_cast<float>(loadTexture(groundTexture, "ground_tile").getSize().y);
        ground = repeated(groundTexture, textureWidth(groundTexture) + windowSize, 0.f, groundBottom - groundHeight);
        backdropTop = backdropTopOverGround - groundHeight;
        loadTexture(backdropTexture, "background");
        backdrop = repeated(backdropTexture, 2 * textureWidth(backdropTexture), 0.f, backdropTop);
        monster = sprite(loadTexture(monsterTexture, "monster"), 140.f, 520.f, 0.5f);
        finish = sprite(loadTexture(finishTexture, "finish"), 560.f, 145.f);
        hero = sprite(loadTexture(heroTexture, "tomblin"), 50.f, 399.f, 0.3f);
        bag = sprite(loadTexture(bagTexture, "bag_0"), 38.f, 549.f, 0.3f);
        if (!font.loadFromFile("res/fonts/quicksand.ttf"))
            throw UnloadableFile("res/fonts/quicksand.ttf");
        status.setFont(font);
        status.setFillColor(sf::Color::Black);
        status.setPosition(10.f, 10.f);
        status.setString("Sand: 97.2345%\nBag health: 96%\nTime: 12");
    }

    std::vector<const sf::Drawable*> layers() const
    {
        return {&backdrop, &monster, &finish, &hero, &bag, &ground, &status};
    }
};

bool displayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

bool closeRequested(const sf::Event& event)
{
    return event.type == sf::Event::Closed ||
           (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape);
}

void centre(sf::RenderWindow& window)
{
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    const sf::Vector2u size = window.getSize();
    const auto half = [](unsigned screen, unsigned window) {
        return screen > window ? static_cast<int>(screen - window) / 2 : 0;
    };
    window.setPosition(sf::Vector2i(half(desktop.width, size.x), half(desktop.height, size.y)));
}

} // namespace

int main()
{
    // SFML aborts without an X server; say so in one line instead.
    if (!displayReachable()) {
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

    const long backdropWidth = textureWidth(scene->backdropTexture);
    sf::Clock stepClock;
    long walked = 0;
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (closeRequested(event))
                window.close();
        }
        const bool right = sf::Keyboard::isKeyPressed(sf::Keyboard::Right);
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
