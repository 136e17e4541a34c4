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

#include "ChildProcess.h"
#include "FixtureTree.h"
#include "GameSession.h"
#include "Keyboard.h"
#include "Level.h"
#include "Lockstep.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "Waiting.h"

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

    // The ground tile may repeat itself within its width; the strip's offset
    // then tells world x only modulo that shorter period.
    // (Offsets at which the strip drawn at 0 matches itself.)
    std::vector<Rgb> tiled(800 * 800);
    for (int y : groundRows)
        for (int x = 0; x < 800; ++x)
            tiled[static_cast<std::size_t>(y) * 800 + x] = rgbOf(
                ground.getPixel(static_cast<unsigned>(x % groundBand.width()), static_cast<unsigned>(y - groundTop)));
    const std::vector<int> selfMatches = groundBand.offsets(Screenshot(Box{0, 0, 800, 800}, tiled));
    ASSERT_FALSE(selfMatches.empty());
    const int period = selfMatches.size() > 1 ? selfMatches[1] : groundBand.width();
    // The walks are played in lockstep, so the hero moves at most
    // mostSteps() * 5 px between two frames; each frame's world x is the
    // one near the last that the strip's offset gives, which is unambiguous
    // while that reach, both ways, is shorter than the period.
    const int stepsInReach = (period - 1) / 10;
    ASSERT_GE(stepsInReach, 5) << "ground_tile repeats every " << period << " px: too short to follow the hero by";
    const Ms window = std::min(Ms(100), stepLength * (stepsInReach - 4));
    int worldX = 0;
    bool lost = false;
    auto track = [&](const Screenshot& frame, int steps) {
        for (int d = 0; d <= 5 * steps; ++d) {
            for (int x : {worldX + d, worldX - d}) {
                if (x >= 0 && groundBand.matches(frame, bandOffset(x, groundBand.width()))) {
                    worldX = x;
                    return true;
                }
            }
        }
        lost = true;
        return false;
    };

    const std::optional<Rgb> monsterColour =
        signatureColour(monster, {&ground, &backdrop, &finish, &hero, &bag, &jumping, &attacking});
    ASSERT_TRUE(monsterColour) << "every colour of monster.png also occurs in another texture";

    TempDir dir;
    fs::create_directory_symlink(projectRes, dir.path() / "res");
    GameOptions options;
    options.windowTimeout = patience;
    GameSession game(dir.path(), options);
    ASSERT_NE(game.waitForWindow(), nullptr) << "no window; stderr:\n" << game.stderrText();
    std::error_code ignored;
    fs::create_directories(screenshots, ignored);
    // Written at the end, out of the way of the game.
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

    // A frame after which `area` stayed the same over ten frames and 150 ms
    // (some ten steps).
    auto waitStill = [&](Box area) {
        return game.waitForStill(
            [&](const Screenshot& first, const Screenshot& later) { return later.sameAs(first, area); }, 10, Ms(150));
    };
    // Right held in lockstep until `done`; the last frame is taken with
    // Right let go and the level come to rest in `still`.
    auto walkUntil = [&](const std::function<bool(const Screenshot&)>& done, Box still) {
        Screenshot reached;
        {
            Lockstep pace(game, window);
            HeldKeys right(game.keyboard(), {"Right"});
            reached = pace.waitForFrame(
                [&](const Screenshot& frame) { return track(frame, pace.mostSteps()) && done(frame); });
        }
        if (!reached.valid())
            return reached;
        const Screenshot stopped = waitStill(still);
        if (stopped.valid() && !track(stopped, 2))
            return Screenshot();
        return stopped;
    };

    // Start: the strip and the backdrop at world x 0, everything at rest.
    const Screenshot placed = game.waitForFrame(
        [&](const Screenshot& frame) { return groundBand.matches(frame, 0) && backdropBand.matches(frame, 0); });
    const Screenshot start = placed.valid() ? waitStill(belowText) : placed;
    ASSERT_TRUE(start.valid() && groundBand.matches(start, 0) && backdropBand.matches(start, 0)) << fail(
        "the level never came to rest with the ground at y " + std::to_string(groundTop) + " and the backdrop at x 0");
    save(start, "start");

    // Walking, with the monster ahead in view, then closer, then standing
    // until the monster lands its first punch on the bag: the sand and bag
    // health lines of the status text change.
    Screenshot walking;
    int walkingX = 0;
    const Screenshot stopped = walkUntil(
        [&](const Screenshot& frame) {
            const Box m = frame.boundsOf(*monsterColour, belowText);
            if (!walking.valid() && worldX >= 300 && !m.empty() && m.right < 760) {
                walking = frame;
                walkingX = worldX;
            }
            return walking.valid() && !m.empty() && m.left < heroRight + 60;
        },
        {0, groundTop, 800, 800});
    ASSERT_TRUE(walking.valid()) << fail("the monster never came into view; world x " + std::to_string(worldX));
    EXPECT_TRUE(backdropBand.matches(walking, bandOffset(walkingX, backdropBand.width())))
        << "the backdrop is not at (-" << walkingX << ") % " << backdropBand.width();
    save(walking, "walking");
    ASSERT_TRUE(stopped.valid()) << fail("the monster never came near the hero, or the level kept scrolling");
    // The backdrop shows through the text, so compare with a frame taken
    // after the level stopped scrolling.
    const Box firstLines{0, 10, 420, 85};
    const Screenshot punched =
        game.waitForFrame([&](const Screenshot& frame) { return changed(stopped, frame, firstLines); });
    ASSERT_TRUE(punched.valid()) << fail("the monster never punched the bag");
    save(punched, "monster");

    // On to the finish post, stopping a little before it.
    const Screenshot atFinish = walkUntil([&](const Screenshot&) { return worldX >= 1880; }, belowText);
    ASSERT_TRUE(atFinish.valid()) << fail("did not come to rest at world x 1880 or more; world x " +
                                          std::to_string(worldX));
    save(atFinish, "finish");

    // The post at world x 2000, y 145: its opaque pixels, where neither the
    // text, the hero, the bag nor the ground strip covers them.
    const int postLeft = 2000 - worldX;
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

    EXPECT_FALSE(lost) << "the ground strip showed no offset within the walk's reach of the last";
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
