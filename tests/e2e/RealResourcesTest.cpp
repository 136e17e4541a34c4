// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game on the project's own res tree: the real art, font and music.
// Positions are checked where the art allows it exactly (the ground strip,
// the backdrop and the finish post are drawn at scale 1, so their opaque
// pixels reach the window unchanged), and a screenshot of each stage of the
// level is saved for a person to look at:
//
//   <build>/screenshots/{start,walking,monster,finish}.png
//
// KORVANDI_UPDATE_SCREENSHOT=1 also copies walking.png over the README's
// docs/screenshot.png.

#include "Level.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace e2e {
namespace {

const fs::path projectRes = fs::path(KORVANDI_E2E_SOURCE_DIR) / "res";
const fs::path screenshots = KORVANDI_E2E_SCREENSHOTS;

Rgb rgbOf(sf::Color colour)
{
    return {colour.r, colour.g, colour.b};
}

bool hasFile(const fs::path& dir, const std::string& key)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        if (entry.path().stem() == key && fs::is_regular_file(entry.path()))
            return true;
    return false;
}

std::string missingResources()
{
    std::ostringstream missing;
    for (const std::string& key : requiredTextureKeys())
        if (!hasFile(projectRes / "textures", key))
            missing << " textures/" << key << ".*";
    if (!hasFile(projectRes / "fonts", "quicksand"))
        missing << " fonts/quicksand.* (the set-up links it from fonts-quicksand)";
    if (!fs::exists(projectRes / "audio" / "music" / "level1.wav"))
        missing << " audio/music/level1.wav";
    return missing.str();
}

sf::Image loadTexture(const std::string& key)
{
    sf::Image image;
    for (const auto& entry : fs::directory_iterator(projectRes / "textures"))
        if (entry.path().stem() == key)
            image.loadFromFile(entry.path().string());
    return image;
}

// A texture repeated side by side along the screen at scale 1. For chosen
// screen rows it finds the horizontal offset o in [0, width) at which every
// opaque texel lands unchanged: screen(x, y) == texture((x - o) mod width).
class Band {
public:
    Band(const sf::Image& texture, int top, std::vector<int> screenRows)
        : image(texture), bandTop(top), rows(std::move(screenRows))
    {
    }

    int width() const { return static_cast<int>(image.getSize().x); }

    std::vector<int> offsets(const Screenshot& shot) const
    {
        std::vector<int> found;
        for (int offset = 0; offset < width(); ++offset)
            if (matches(shot, offset))
                found.push_back(offset);
        return found;
    }

    bool matches(const Screenshot& shot, int offset) const
    {
        for (int y : rows) {
            const auto row = static_cast<unsigned>(y - bandTop);
            for (int x = 0; x < shot.width(); ++x) {
                const auto column = static_cast<unsigned>(((x - offset) % width() + width()) % width());
                const sf::Color texel = image.getPixel(column, row);
                if (texel.a == 255 && shot.at(x, y) != rgbOf(texel))
                    return false;
            }
        }
        return true;
    }

private:
    const sf::Image& image;
    int bandTop;
    std::vector<int> rows;
};

// Rows of the texture whose every texel is opaque, as screen rows for a
// band whose top edge is at `top`, limited to the window.
std::vector<int> opaqueRows(const sf::Image& image, int top, int count)
{
    std::vector<int> all;
    for (unsigned r = 0; r < image.getSize().y; ++r) {
        const int y = top + static_cast<int>(r);
        if (y < 0 || y >= 800)
            continue;
        bool opaque = true;
        for (unsigned x = 0; x < image.getSize().x && opaque; ++x)
            opaque = image.getPixel(x, r).a == 255;
        if (opaque)
            all.push_back(y);
    }
    std::vector<int> chosen;
    for (int i = 0; i < count && !all.empty(); ++i)
        chosen.push_back(all[all.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(count)]);
    return chosen;
}

// The screen offset of the band for the hero at world x `worldX`.
int bandOffset(int worldX, int width)
{
    return ((-worldX % width) + width) % width;
}

// The opaque colour most common in `image` that none of `others` has: how
// the sprite is told apart on screen whatever it is drawn over.
std::optional<Rgb> signatureColour(const sf::Image& image, const std::vector<const sf::Image*>& others)
{
    auto key = [](sf::Color c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; };
    std::map<std::uint32_t, int> counts;
    for (unsigned y = 0; y < image.getSize().y; ++y)
        for (unsigned x = 0; x < image.getSize().x; ++x)
            if (image.getPixel(x, y).a == 255)
                ++counts[key(image.getPixel(x, y))];
    for (const sf::Image* other : others)
        for (unsigned y = 0; y < other->getSize().y; ++y)
            for (unsigned x = 0; x < other->getSize().x; ++x)
                counts.erase(key(other->getPixel(x, y)));
    std::optional<Rgb> best;
    int most = 0;
    for (const auto& [colour, n] : counts) {
        if (n > most) {
            most = n;
            best = Rgb{std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)};
        }
    }
    return best;
}

TEST(RealResourcesTest, PlaysTheLevelOnTheProjectsResTreeAndSavesScreenshots)
{
    const std::string missing = missingResources();
    ASSERT_EQ(missing, "") << "the project's res tree (" << projectRes << ") is not complete yet; missing:" << missing;

    const sf::Image ground = loadTexture("ground_tile");
    const sf::Image backdrop = loadTexture("background");
    const sf::Image finish = loadTexture("finish");
    const sf::Image monster = loadTexture("monster");
    const sf::Image hero = loadTexture("tomblin");
    const sf::Image bag = loadTexture("bag_0");
    const sf::Image jumping = loadTexture("tomblin_jump");
    const sf::Image attacking = loadTexture("tomblin_attack");
    for (const sf::Image* image : {&ground, &backdrop, &finish, &monster, &hero, &bag, &jumping, &attacking})
        ASSERT_GT(image->getSize().x * image->getSize().y, 0u) << "a texture of res/textures did not load";
    const int groundTop = 850 - static_cast<int>(ground.getSize().y);
    const int backdropTop = 87 - static_cast<int>(ground.getSize().y);
    ASSERT_LT(groundTop, 800) << "the ground strip would be below the window";
    const int heroRight = 50 + static_cast<int>(hero.getSize().x) * 3 / 10;

    const std::vector<int> groundRows = opaqueRows(ground, groundTop, 3);
    ASSERT_FALSE(groundRows.empty()) << "ground_tile has no opaque row inside the window";
    const Band groundBand(ground, groundTop, groundRows);
    // A backdrop row below the status text and above the hero's head.
    const int backdropRow = 250;
    ASSERT_GE(backdropRow - backdropTop, 0);
    ASSERT_LT(backdropRow - backdropTop, static_cast<int>(backdrop.getSize().y));
    const Band backdropBand(backdrop, backdropTop, {backdropRow});

    // The ground tile may repeat itself within its width; the odometer then
    // counts in that shorter period.
    // (Offsets at which the strip drawn at 0 matches itself.)
    std::vector<Rgb> tiled(800 * 800);
    for (int y : groundRows)
        for (int x = 0; x < 800; ++x)
            tiled[static_cast<std::size_t>(y) * 800 + x] = rgbOf(
                ground.getPixel(static_cast<unsigned>(x % groundBand.width()), static_cast<unsigned>(y - groundTop)));
    const std::vector<int> selfMatches = groundBand.offsets(Screenshot(Box{0, 0, 800, 800}, tiled));
    ASSERT_FALSE(selfMatches.empty());
    const int period = selfMatches.size() > 1 ? selfMatches[1] : groundBand.width();
    ASSERT_GE(period, 40) << "ground_tile repeats every " << period << " px: too short to follow the hero by";
    Odometer odometer(period);
    auto track = [&](const Screenshot& frame) {
        const auto found = groundBand.offsets(frame);
        if (!found.empty())
            odometer.update(found.front() % period);
        return !found.empty();
    };

    const std::optional<Rgb> monsterColour =
        signatureColour(monster, {&ground, &backdrop, &finish, &hero, &bag, &jumping, &attacking});
    ASSERT_TRUE(monsterColour) << "every colour of monster.png also occurs in another texture";

    TempDir dir;
    fs::create_directory_symlink(projectRes, dir.path() / "res");
    GameSession game(dir.path());
    ASSERT_NE(game.waitForWindow(), nullptr) << "no window; stderr:\n" << game.stderrText();
    std::error_code ignored;
    fs::create_directories(screenshots, ignored);
    // Written at the end: encoding a PNG takes long enough for the hero to
    // walk out of the odometer's reach.
    std::vector<std::pair<std::string, Screenshot>> shots;
    auto save = [&](const Screenshot& shot, const std::string& name) { shots.emplace_back(name, shot); };
    struct SaveAtEnd {
        std::vector<std::pair<std::string, Screenshot>>& shots;
        ~SaveAtEnd()
        {
            for (const auto& [name, shot] : shots)
                if (!shot.savePng(screenshots / (name + ".png")))
                    ADD_FAILURE() << "cannot write " << (screenshots / (name + ".png"));
        }
    } saveAtEnd{shots};
    auto fail = [&](const std::string& what) {
        const fs::path saved = saveFailureShot(game.lastFrame(), "RealResourcesTest");
        return what + "; last frame: " + saved.string() + "; stderr:\n" + game.stderrText();
    };
    const Box text{0, 0, 420, 130};
    const Box belowText{0, text.bottom, 800, 800};

    // The first of frames that stay the same in `area` for 150 ms (some ten
    // steps).
    auto waitStill = [&](Box area) {
        Screenshot first;
        auto since = SteadyClock::now();
        return game.waitForFrame(
            [&](const Screenshot& frame) {
                track(frame);
                if (!first.valid() || !frame.sameAs(first, area)) {
                    first = frame;
                    since = SteadyClock::now();
                    return false;
                }
                return SteadyClock::now() - since >= Ms(150);
            },
            Ms(5000));
    };

    // Start: the strip and the backdrop at world x 0, everything at rest.
    Screenshot previous;
    auto since = SteadyClock::now();
    const Screenshot start = game.waitForFrame(
        [&](const Screenshot& frame) {
            if (!groundBand.matches(frame, 0) || !backdropBand.matches(frame, 0)) {
                previous = Screenshot();
                return false;
            }
            if (!previous.valid() || !frame.sameAs(previous, belowText)) {
                previous = frame;
                since = SteadyClock::now();
                return false;
            }
            return SteadyClock::now() - since >= Ms(150);
        },
        Ms(10000));
    ASSERT_TRUE(start.valid()) << fail("the level never came to rest with the ground at y " +
                                       std::to_string(groundTop) + " and the backdrop at x 0");
    track(start);
    EXPECT_EQ(odometer.worldX(), 0);
    save(start, "start");

    // Walking, with the monster ahead in view.
    std::optional<HeldKeys> right;
    right.emplace(game.keyboard(), std::vector<std::string>{"Right"});
    const Screenshot walking = game.waitForFrame(
        [&](const Screenshot& frame) {
            if (!track(frame) || odometer.worldX() < 300)
                return false;
            const Box m = frame.boundsOf(*monsterColour, belowText);
            return !m.empty() && m.right < 760;
        },
        Ms(10000));
    ASSERT_TRUE(walking.valid()) << fail("the monster never came into view; world x " +
                                         std::to_string(odometer.worldX()));
    EXPECT_TRUE(backdropBand.matches(walking, bandOffset(odometer.worldX(), backdropBand.width())))
        << "the backdrop is not at (-" << odometer.worldX() << ") % " << backdropBand.width();
    save(walking, "walking");

    // Closer, then standing until the monster lands its first punch on the
    // bag: the sand and bag health lines of the status text change.
    const Screenshot near = game.waitForFrame(
        [&](const Screenshot& frame) {
            track(frame);
            const Box m = frame.boundsOf(*monsterColour, belowText);
            return !m.empty() && m.left < heroRight + 60;
        },
        Ms(10000));
    right.reset();
    ASSERT_TRUE(near.valid()) << fail("the monster never came near the hero");
    // The backdrop shows through the text, so compare with a frame taken
    // after the level stopped scrolling.
    const Box firstLines{0, 10, 420, 85};
    const Screenshot stopped = waitStill({0, groundTop, 800, 800});
    ASSERT_TRUE(stopped.valid()) << fail("the level kept scrolling after Right was let go");
    const Screenshot punched = game.waitForFrame(
        [&](const Screenshot& frame) {
            track(frame);
            return changed(stopped, frame, firstLines);
        },
        Ms(10000));
    ASSERT_TRUE(punched.valid()) << fail("the monster never punched the bag");
    save(punched, "monster");

    // On to the finish post, stopping a little before it.
    right.emplace(game.keyboard(), std::vector<std::string>{"Right"});
    const Screenshot arrived = game.waitForFrame(
        [&](const Screenshot& frame) { return track(frame) && odometer.worldX() >= 1880; }, Ms(20000));
    right.reset();
    ASSERT_TRUE(arrived.valid()) << fail("did not get to world x 1880; world x " + std::to_string(odometer.worldX()));
    const Screenshot atFinish = waitStill(belowText);
    ASSERT_TRUE(atFinish.valid()) << fail("the level did not come to rest at the finish");
    save(atFinish, "finish");

    // The post at world x 2000, y 145: its opaque pixels, where neither the
    // text, the hero, the bag nor the ground strip covers them.
    const int postLeft = 2000 - odometer.worldX();
    int compared = 0, equal = 0;
    for (unsigned ty = 0; ty < finish.getSize().y; ++ty) {
        for (unsigned tx = 0; tx < finish.getSize().x; ++tx) {
            const int x = postLeft + static_cast<int>(tx), y = 145 + static_cast<int>(ty);
            const sf::Color texel = finish.getPixel(tx, ty);
            const bool covered =
                (x < text.right && y < text.bottom) || (x < heroRight + 20 && y >= 380) || y >= groundTop;
            if (texel.a != 255 || covered || !atFinish.contains(x, y))
                continue;
            ++compared;
            equal += atFinish.at(x, y) == rgbOf(texel) ? 1 : 0;
        }
    }
    EXPECT_GT(compared, 1000) << "too little of the post in view to check";
    EXPECT_EQ(equal, compared) << "the post is not at (" << postLeft << ", 145)";

    EXPECT_FALSE(odometer.lostTrack()) << "frames came too far apart to follow the hero's world x";
    const auto status = game.quitWithEscape(Ms(2000));
    ASSERT_TRUE(status) << fail("still running 2 s after Escape");
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    EXPECT_EQ(game.stderrText().find("korvandi:"), std::string::npos) << game.stderrText();

    std::cout << "screenshots in " << screenshots << "\n";
    if (std::getenv("KORVANDI_UPDATE_SCREENSHOT") != nullptr && !::testing::Test::HasFailure()) {
        const fs::path docs = fs::path(KORVANDI_E2E_SOURCE_DIR) / "docs" / "screenshot.png";
        fs::create_directories(docs.parent_path());
        EXPECT_TRUE(walking.savePng(docs));
        std::cout << "updated " << docs << "\n";
    }
}

} // namespace
} // namespace e2e
