// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Clock.h"
#include "LevelAssets.h"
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
