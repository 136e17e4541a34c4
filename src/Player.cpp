// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Player.h"

#include "AssetManager.h"
#include "Monster.h"
#include "globals.h"

namespace {

// The feet stand on a line this far below the ground strip's top edge.
constexpr float groundLineDepth = 37.f;
// Lengths are in ticks: a jump rises 20 * 6.5 = 130 units, and falling back at 5.5 a tick takes
// about 24 ticks.
constexpr int jumpLength = 20;
constexpr float risePerTick = 6.5f;
constexpr float fallPerTick = 5.5f;
constexpr int walkStep = 5;
constexpr int attackLength = 10;
constexpr float wobbleAngle = 5.f;
constexpr int wobblePeriod = 20;
// Carried at the hip: the bag's top-left corner relative to the hero's.
const sf::Vector2f bagOffset(-12.f, 150.f);

// Without a ground strip there is nothing to stand on and nothing to fall
// to, so the hero counts as standing.
bool airborneAbove(Player& hero, EntityList entities)
{
    Entity* ground = findEntity("Ground", entities);
    return ground != nullptr && hero.inAir(ground->getSprite());
}

} // namespace

bool canWalkLeftFrom(int worldX)
{
    return worldX > 0;
}

std::string bagTextureKey(double leakRate)
{
    // At 64 bits of significand the product of 100 and a double is exact.
    const int pct = static_cast<int>(100.0L * leakRate);
    if (pct < 1 || pct > 100)
        return "";
    // Integer division makes steps of ten percent: a rate of 0.375 gives 37 and "bag_3", and only
    // 100 gives "bag_10".
    return "bag_" + std::to_string(pct / 10);
}

int leakedSand(int sandAmount, double leakRate)
{
    const long double amount = sandAmount;
    const long double lost = amount * leakRate / 50;
    // The cut to int lets a nearly empty bag go on draining: 30 at a rate of 0.5 loses 0.3 and
    // becomes 29.
    return static_cast<int>(amount - lost);
}

Player::Player()
    : finishedFlag(nullptr), moveDirection(Idle), jumpTicks(0), attackTicks(0), walkTicks(0), sandAmount(fullBag),
      leakRate(0.0)
{
    worldX = 0;
    entitySprite.setTexture(AssetManager::getTexture("tomblin"), false);
    entitySprite.setScale(0.3f, 0.3f);
    entitySprite.setPosition(50.f, 100.f);
    bagSprite.setTexture(AssetManager::getTexture("bag_0"), false);
    bagSprite.setScale(0.3f, 0.3f);
}

Player::Player(bool* finished) : Player()
{
    // The flag is borrowed, not owned, and ticks write through it, so it must outlive them.
    finishedFlag = finished;
}

std::string Player::entityType()
{
    return "Player";
}

void Player::tick(EntityList entities)
{
    // Measured once, before anything moves, so that the steps below agree on it even after
    // moveVertically has shifted the sprite.
    const bool airborne = airborneAbove(*this, entities);
    leak();
    testFinish(entities);
    moveVertically(airborne);
    attackStep(entities);
    walk(airborne);
    chooseImage(airborne);
    chooseBagImage();
    // Comes after the vertical move, or the bag would trail the hero by a tick.
    bagSprite.setPosition(entitySprite.getPosition() + bagOffset);
}

void Player::move(MoveDirection direction)
{
    // Lasts for one tick, as walk sets it back to Idle: to keep walking, call this again before
    // each tick.
    moveDirection = direction;
}

void Player::jump(EntityList entities)
{
    if (!airborneAbove(*this, entities))
        jumpTicks = jumpLength;
}

void Player::attack()
{
    // An attack under way is not restarted. The counter rests at 0 after a miss and at -1 after a
    // hit, so both must count as ready.
    if (attackTicks <= 0)
        attackTicks = attackLength;
}

bool Player::inAir(sf::Sprite ground)
{
    // Screen y grows downwards, so feet above the line have the smaller value. The height is that
    // of the rotated bounds, so the walking tilt shifts the feet slightly.
    const float feet = entitySprite.getPosition().y + entitySprite.getGlobalBounds().height;
    const float groundLine = ground.getPosition().y + groundLineDepth;
    return groundLine > feet;
}

sf::Sprite Player::getBagSprite() const
{
    return bagSprite;
}

double Player::getLeakage() const
{
    return leakRate;
}

int Player::getLeftSand() const
{
    return sandAmount;
}

void Player::punchBag(double amount)
{
    const double sum = leakRate + amount;
    // Capped at 1.0, which keeps the rate within the range bagTextureKey has images for.
    leakRate = sum < 1.0 ? sum : 1.0;
}

void Player::leak()
{
    // At most one leak step a tick, however long the tick took: time missed is not made up.
    if (leakClock.getElapsedTime().asMilliseconds() > 10) {
        sandAmount = leakedSand(sandAmount, leakRate);
        leakClock.restart();
    }
}

void Player::testFinish(EntityList entities)
{
    // A hero built without a flag has nowhere to record the finish.
    if (finishedFlag == nullptr)
        return;
    Entity* finish = findEntity("Finish", entities);
    if (finish != nullptr && finish->getSprite().getGlobalBounds().intersects(entitySprite.getGlobalBounds()))
        *finishedFlag = true;
}

void Player::moveVertically(bool airborne)
{
    // While the jump counter runs the hero rises and does not fall, so the fall starts only after
    // the last rising tick.
    if (jumpTicks > 0) {
        entitySprite.move(0.f, -risePerTick);
        --jumpTicks;
    } else if (airborne) {
        entitySprite.move(0.f, fallPerTick);
    }
}

void Player::attackStep(EntityList entities)
{
    if (attackTicks <= 0)
        return;
    auto* monster = dynamic_cast<Monster*>(findEntity("Monster", entities));
    if (monster != nullptr && monster->getSprite().getGlobalBounds().intersects(entitySprite.getGlobalBounds())) {
        monster->damage(1);
        // Ends the attack on its first hit, so one attack costs the monster one health. A miss
        // counts down instead, leaving ten ticks in which to connect.
        attackTicks = -1;
    } else {
        --attackTicks;
    }
}

void Player::walk(bool airborne)
{
    if (moveDirection == Idle) {
        walkTicks = 0;
    } else {
        // The tilt changes every 20 walking ticks and holds in between: -5 degrees at 0, 5 at 20,
        // -5 again at 40.
        if (walkTicks % wobblePeriod == 0) {
            const float angle = walkTicks % (2 * wobblePeriod) == 0 ? -wobbleAngle : wobbleAngle;
            entitySprite.setRotation(angle);
            bagSprite.setRotation(angle);
        }
        // Only the world position changes; the sprite's own x is left alone.
        if (moveDirection == Right)
            worldX += walkStep;
        else if (canWalkLeftFrom(worldX))
            worldX -= walkStep;
        moveDirection = Idle;
        ++walkTicks;
    }
    // Also undoes a tilt set just above while in the air. After landing, the hero stays upright
    // until the count next reaches a multiple of 20.
    if (walkTicks == 0 || airborne) {
        entitySprite.setRotation(0.f);
        bagSprite.setRotation(0.f);
    }
}

void Player::chooseImage(bool airborne)
{
    sf::Texture& jumping = AssetManager::getTexture("tomblin_jump");
    sf::Texture& standing = AssetManager::getTexture("tomblin");
    sf::Texture& attacking = AssetManager::getTexture("tomblin_attack");
    // An attack outranks a jump. The jump counter is tested too because on the take-off tick
    // airborne was still measured on the ground. Passing false keeps the sprite's texture
    // rectangle when the image changes.
    if (attackTicks > 0)
        entitySprite.setTexture(attacking, false);
    else if (airborne || jumpTicks > 0)
        entitySprite.setTexture(jumping, false);
    else
        entitySprite.setTexture(standing, false);
}

void Player::chooseBagImage()
{
    const std::string key = bagTextureKey(leakRate);
    if (!key.empty())
        bagSprite.setTexture(AssetManager::getTexture(key), false);
}
