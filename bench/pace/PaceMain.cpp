// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Plays the game and the plain-SFML reference in turn, each in its own X
// server with Right held, and compares how many simulation steps per second
// they make in the real window, read off the scrolling backdrop.
//
//   korvandi_pace [--seconds N] [--rounds R] [--res DIR] [--game PATH]
//                 [--reference PATH] [--frame-counter PATH]

#include "BackdropMatcher.h"
#include "CommandLine.h"
#include "GameSession.h"
#include "PaceReport.h"
#include "PaceRun.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Err.hpp>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    PaceSettings settings;
    int rounds = 3;
    fs::path game;
    fs::path reference;
};

Options parse(int argc, char** argv)
{
    Options options;
    options.settings.resTree = KORVANDI_PACE_RES;
    options.settings.frameCounter = KORVANDI_PACE_FRAME_COUNTER;
    options.game = e2e::gameExecutable();
    options.reference = KORVANDI_PACE_REFERENCE;
    int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(options.settings.window).count());
    parseOptions(argc, argv,
                 {{{"--res", &options.settings.resTree},
                   {"--game", &options.game},
                   {"--reference", &options.reference},
                   {"--frame-counter", &options.settings.frameCounter}},
                  {{"--seconds", &seconds}, {"--rounds", &options.rounds}}});
    options.settings.window = std::chrono::seconds(seconds);
    return options;
}

sf::Image loadImage(const fs::path& file)
{
    sf::Image image;
    if (!image.loadFromFile(file.string()))
        throw PaceError("cannot load " + file.string());
    return image;
}

// The band of screen rows the pace is read from: mesas and cacti, which give
// every scroll a different look, clear of the status text and the ground.
BackdropMatcher backdropMatcher(const fs::path& resTree)
{
    // The game puts the backdrop's top edge 87 px above the ground tile's height.
    const int groundHeight = static_cast<int>(loadImage(resTree / "textures" / "ground_tile.png").getSize().y);
    std::vector<int> rows;
    for (int y = 384; y <= 480; y += 12)
        rows.push_back(y);
    return BackdropMatcher(loadImage(resTree / "textures" / "background.png"), 87 - groundHeight, rows, 800);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse(argc, argv);
        // Our own line names a file that fails to load; SFML's would add more.
        sf::err().rdbuf(nullptr);
        const BackdropMatcher matcher = backdropMatcher(options.settings.resTree);
        const Program game{"game", options.game, false};
        const Program reference{"reference", options.reference, true};

        std::cout << "Right held for " << options.settings.window.count() / 1000 << " s after a "
                  << options.settings.warmUp.count() / 1000.0 << " s warm-up, " << options.rounds
                  << " round(s), game and reference in turn\n";
        std::vector<Round> rounds;
        for (int number = 1; number <= options.rounds; ++number) {
            Round round;
            round.game = playAndMeasure(game, options.settings, matcher);
            std::cout << runLine(number, game.name, round.game) << std::endl;
            round.reference = playAndMeasure(reference, options.settings, matcher);
            std::cout << runLine(number, reference.name, round.reference) << std::endl;
            rounds.push_back(round);
        }
        printSummary(std::cout, rounds);
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "korvandi_pace: " << error.what() << " (options: --seconds N --rounds R --res DIR --game PATH "
                  << "--reference PATH --frame-counter PATH)" << std::endl;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "korvandi_pace: " << error.what() << std::endl;
        return 1;
    }
}
