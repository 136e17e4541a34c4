// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Clock.h"
#include "Entity.h"

#include <SFML/Graphics/Sprite.hpp>

#include <string>

// The hero: walks along the level while its sprite keeps screen x 50, jumps
// and falls on the ground strip, attacks the monster and carries the sand bag.
class Player : public Entity {
public:
    enum MoveDirection { Right = 0, Left = 1, Idle = 2 };
    // The sand a bag holds before it first leaks.
    static constexpr int fullBag = 1000000;

    Player();
    explicit Player(bool* finished);

    std::string entityType() override;
    void tick(EntityList entities) override;

    void move(MoveDirection direction);
    void jump(EntityList entities);
    void attack();
    bool inAir(sf::Sprite ground);

    sf::Sprite getBagSprite() const;
    double getLeakage() const;
    int getLeftSand() const;
    void punchBag(double amount);

    bool* finishedFlag;
    MoveDirection moveDirection;
    int jumpTicks;
    int attackTicks;
    int walkTicks;
    sf::Sprite bagSprite;
    Clock leakClock;
    int sandAmount;
    double leakRate;

private:
    void leak();
    void testFinish(EntityList entities);
    void moveVertically(bool airborne);
    void attackStep(EntityList entities);
    void walk(bool airborne);
    void chooseImage(bool airborne);
    void chooseBagImage();
};

// The level starts at world x 0: no one walks left of it.
bool canWalkLeftFrom(int worldX);

// The bag's damage stage: "bag_0" to "bag_10" from the leak rate, or the
// empty string while the rate is below 0.01 and the bag keeps its image.
std::string bagTextureKey(double leakRate);

// The amount left after one leak step, with the x87 extended precision the
// bag's arithmetic is defined in.
int leakedSand(int sandAmount, double leakRate);
