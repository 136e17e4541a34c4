// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Entity.h"
#include "globals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An actor of any type name, placed at any world x.
class Named : public Entity {
public:
    // Inside the initializer's parentheses `type` is the parameter, which hides the member of the
    // same name. worldX is inherited, so it can only be set in the body.
    explicit Named(std::string type, int x = 0) : type(std::move(type)) { worldX = x; }
    std::string entityType() override { return type; }
    void tick(EntityList) override {}

private:
    std::string type;
};

// An actor that keeps the base's type name.
class Unnamed : public Entity {
public:
    void tick(EntityList) override {}
};

TEST(FindEntity, ReturnsTheFirstEntryOfTheExactName)
{
    Named monsterA("Monster"), hero("Player"), monsterB("Monster");
    const EntityList list{&monsterA, &hero, &monsterB};

    EXPECT_EQ(findEntity("Monster", list), &monsterA);
    EXPECT_EQ(findEntity("Player", list), &hero);
    // Near misses in case, a trailing space, nothing at all and a missing last letter: a
    // comparison that folds case, trims or takes a prefix would fail here.
    for (const char* near : {"player", "Player ", "", "Monste"})
        EXPECT_EQ(findEntity(near, list), nullptr) << '"' << near << '"';
    EXPECT_EQ(findEntity("Player", {}), nullptr);

    // The base's name is the empty one: only an actor that keeps it is found
    // by it, so no actor of the level, as each names itself.
    Unnamed unnamed;
    // The hero stands first and must be passed over, so the empty name is compared like any other
    // and is no wildcard.
    EXPECT_EQ(findEntity("", {&hero, &unnamed}), &unnamed);
}

TEST(FindEntities, KeepsEveryMatchInListOrderAndLeavesTheCallersList)
{
    Named monsterA("Monster"), hero("Player"), monsterB("Monster");
    const EntityList list{&monsterA, &hero, &monsterB};

    EXPECT_EQ(findEntities("Monster", list), (EntityList{&monsterA, &monsterB}));
    EXPECT_EQ(list.size(), 3u);
    // The same two actors the other way round: the order comes from the list, not from when the
    // actors were made.
    EXPECT_EQ(findEntities("Monster", {&monsterB, &monsterA}), (EntityList{&monsterB, &monsterA}));
    EXPECT_TRUE(findEntities("Finish", list).empty());
    EXPECT_TRUE(findEntities("Monster", {}).empty());
}

// screenX is worldX - referenceX, so it is negative for an actor left of the reference: 1000 -
// 1200 = -200.
struct RelativeCase {
    int worldX;
    int referenceX;
    float screenX;
};

class RelativePosition : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativePosition, IsWorldXMinusTheReferenceAndKeepsY)
{
    Named actor("Monster", GetParam().worldX);
    // No case expects an x of 33, so a call that moved nothing would fail. The half in y would
    // show a rounding.
    actor.entitySprite.setPosition(33.f, 417.5f);

    actor.updateRelativePosition(GetParam().referenceX);

    EXPECT_EQ(actor.getSprite().getPosition(), sf::Vector2f(GetParam().screenX, 417.5f));
}

INSTANTIATE_TEST_SUITE_P(Offsets, RelativePosition,
                         ::testing::Values(RelativeCase{1000, 1000, 0.f}, RelativeCase{1000, 1200, -200.f},
                                           RelativeCase{2000, 300, 1700.f}, RelativeCase{0, -15, 15.f}));

TEST(RelativePositionFromList, UsesTheHerosWorldX)
{
    Named hero("Player", 300), post("Finish", 2000);

    // The post comes first, so taking the first entry as the reference would give 2000 - 2000 = 0
    // instead of 2000 - 300 = 1700.
    post.updateRelativePosition(EntityList{&post, &hero});

    EXPECT_EQ(post.getSprite().getPosition().x, 1700.f);
}

TEST(RelativePositionFromList, WithoutAHeroKeepsThePlace)
{
    Named post("Finish", 2000);
    post.entitySprite.setPosition(12.f, 145.f);

    // Falling back to a reference of 0 would put the post at x 2000 instead of leaving it at 12.
    post.updateRelativePosition(EntityList{&post});

    EXPECT_EQ(post.getSprite().getPosition(), sf::Vector2f(12.f, 145.f));
}

} // namespace
