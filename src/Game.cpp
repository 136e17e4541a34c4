// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Game.h"

#include "AssetManager.h"

#include <SFML/Graphics/Color.hpp>

#include <set>
#include <sstream>

namespace {

// Advances and paints the level. update() lets a step through once enough time has passed; step()
// applies the keys, ticks the actors and rewrites the status text; draw() then paints what the
// last step left, changing no actor. The actors meet through one roster of pointers, in which they
// find each other by type name.
constexpr int stepIntervalMs = 11;

sf::Text makeStatusText()
{
    sf::Text text;
    text.setFont(AssetManager::getFonts("quicksand"));
    text.setFillColor(sf::Color::Black);
    text.setPosition(10.f, 10.f);
    return text;
}

// These types have their own place in draw(). Without this filter the backdrop, last in the
// roster, would be painted again over the monster and the finish.
bool drawnInFixedLayer(Entity& entity)
{
    const std::string type = entity.entityType();
    return type == "Background" || type == "Player" || type == "Ground";
}

} // namespace

bool gameTexture(const std::string& key)
{
    static const std::set<std::string> keys = {"tomblin", "tomblin_jump", "tomblin_attack", "bag_0",  "bag_1",
                                               "bag_2",   "bag_3",        "bag_4",          "bag_5",  "bag_6",
                                               "bag_7",   "bag_8",        "bag_9",          "bag_10", "monster",
                                               "finish",  "ground_tile",  "background"};
    return keys.count(key) != 0;
}

bool gameFont(const std::string& key)
{
    return key == "quicksand";
}

bool gameSound(const std::string& key)
{
    return key == "hit" || key == "jump" || key == "punch";
}

std::string statusString(int leftSand, double leakage, sf::Time playTime)
{
    std::stringstream text;
    // The cast keeps the division in floating point. A leakage of 0.25 shows as 75% health, and
    // 9.9 s of play as 9.
    text << "Sand: " << static_cast<double>(leftSand) / Player::fullBag * 100
         << "%\nBag health: " << 100 - leakage * 100 << "%\nTime: " << static_cast<int>(playTime.asSeconds());
    return text.str();
}

Game::Game()
    : statusText(makeStatusText()), levelFinished(false), hero(&levelFinished), monster(new Monster), finish(new Finish)
{
    // The hero ticks first, so the actors after it scroll against the position it has reached in
    // this step. The pointers lead into this Game's own members and stay valid only as long as it
    // does.
    entities = {&hero, monster.get(), finish.get(), &ground, &backdrop};
}

bool Game::update(Keys keys)
{
    // asMilliseconds() drops the fraction, so 11.9 ms counts as 11 and still waits; 12 ms runs the
    // step.
    if (stepClock.getElapsedTime().asMilliseconds() <= stepIntervalMs)
        return false;
    step(keys);
    return true;
}

void Game::step(Keys keys)
{
    command(keys);
    for (Entity* entity : entities)
        entity->tick(entities);
    refreshStatus();
    // Restarting after the work keeps a step's own duration out of the next wait.
    stepClock.restart();
}

void Game::draw(sf::RenderTarget& target)
{
    target.clear(sf::Color::Black);
    target.draw(backdrop.getSprite());
    for (Entity* entity : entities) {
        if (!drawnInFixedLayer(*entity))
            target.draw(entity->getSprite());
    }
    target.draw(hero.getSprite());
    target.draw(hero.getBagSprite());
    target.draw(ground.getSprite());
    target.draw(statusText);
}

void Game::command(Keys keys)
{
    // Both arrows held cancel out; Left stops at the level's start.
    if (keys.right && !keys.left)
        hero.move(Player::Right);
    else if (keys.left && !keys.right && canWalkLeftFrom(hero.getX()))
        hero.move(Player::Left);
    if (keys.z)
        hero.jump(entities);
    if (keys.x)
        hero.attack();
}

void Game::refreshStatus()
{
    statusText.setString(statusString(hero.getLeftSand(), hero.getLeakage(), gameClock.getElapsedTime()));
}
