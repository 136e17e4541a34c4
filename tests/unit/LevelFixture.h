#pragma once

#include "Clock.h"
#include "Monster.h"
#include "Player.h"
#include "TempDir.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/System/Vector2.hpp>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace sf {
// Readable vectors and rectangles in failure messages.
template <typename T>
void PrintTo(const Vector2<T>& vector, std::ostream* out)
{
    *out << '(' << vector.x << ", " << vector.y << ')';
}
template <typename T>
void PrintTo(const Rect<T>& rect, std::ostream* out)
{
    *out << '(' << rect.left << ", " << rect.top << ", " << rect.width << ", " << rect.height << ')';
}
} // namespace sf

void writeImage(const std::filesystem::path& file, sf::Vector2u size, sf::Color colour);

// The level's textures as solid-colour images of the real art's sizes, and
// the Quicksand font, written to disk once and loaded through the asset store.
namespace level {

const sf::Vector2u heroSize(500, 960);
const sf::Vector2u bagSize(300, 300);
const sf::Vector2u monsterSize(200, 200);
const sf::Vector2u groundSize(256, 200);
const sf::Vector2u backgroundSize(1024, 800);
const sf::Vector2u finishSize(160, 560);

const sf::Color heroColour(40, 80, 200);
const sf::Color jumpColour(40, 160, 200);
const sf::Color attackColour(200, 40, 40);
const sf::Color bagColour(160, 110, 30);
const sf::Color monsterColour(130, 30, 160);
const sf::Color groundColour(210, 160, 80);
const sf::Color backgroundColour(160, 210, 240);
const sf::Color finishColour(30, 160, 30);

// Loads the fixture tree into the asset store, again if it was changed, so
// every test starts from the same textures.
void loadAssets();

// Replaces one stored texture by a solid image of the given size, for tests
// that need other dimensions; loadAssets() restores it.
void replaceTexture(const std::string& key, sf::Vector2u size, sf::Color colour = sf::Color::White);

} // namespace level

// Every level test starts from the fixture textures, on a manual clock that
// only moves when the test says so.
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        level::loadAssets();
        Clock::setManualTime(sf::seconds(100));
    }
    void TearDown() override { Clock::useSystemTime(); }

    static void advanceMs(int ms) { Clock::advanceManualTime(sf::milliseconds(ms)); }
    static void advanceUs(int us) { Clock::advanceManualTime(sf::microseconds(us)); }
};

// The hero and the monster alone: without a ground strip the hero stands
// where it was built, at (50, 100), spanning 50..200 by 100..388.
class DuelTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        hero = std::make_unique<Player>();
        monster = std::make_unique<Monster>();
        list = {hero.get(), monster.get()};
    }

    std::unique_ptr<Player> hero;
    std::unique_ptr<Monster> monster;
    EntityList list;
};
