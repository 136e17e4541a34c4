// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times the start as a player sees it: from starting the program to its
// window being mapped on the X server, for the game and for a bare SFML
// program that loads the same res tree with SFML's own calls and opens the
// same window. Both run in turn on one private Xvfb, the first in each
// round alternating, after one warm-up round that fills the file cache.
//
//   korvandi_startup [--rounds N] [--res DIR] [--game PATH] [--reference PATH]

#include "ChildProcess.h"
#include "CommandLine.h"
#include "GameSession.h"
#include "GameWindow.h"
#include "PaceReport.h"
#include "TempDir.h"
#include "Waiting.h"
#include "XServer.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::Ms;
using e2e::SteadyClock;

struct Options {
    int rounds = 15;
    fs::path res = KORVANDI_STARTUP_RES;
    fs::path game = e2e::gameExecutable();
    fs::path reference = KORVANDI_STARTUP_REFERENCE;
};

Options parse(int argc, char** argv)
{
    Options options;
    parseOptions(argc, argv,
                 {{{"--res", &options.res}, {"--game", &options.game}, {"--reference", &options.reference}},
                  {{"--rounds", &options.rounds}}});
    return options;
}

// The next top-level window mapped on the server, or nothing by the deadline.
std::optional<e2e::XWindow> nextMappedWindow(e2e::XServer& server, SteadyClock::time_point deadline)
{
    Display* display = server.display();
    while (SteadyClock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == server.root())
                return event.xmap.window;
        }
        const auto left = std::chrono::duration_cast<Ms>(deadline - SteadyClock::now());
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::max<Ms::rep>(1, left.count())));
    }
    return std::nullopt;
}

// Milliseconds from starting `program` in `workDir` to its window's map.
double execToWindow(e2e::XServer& server, const fs::path& program, const fs::path& workDir)
{
    const auto env = e2e::environmentWith({{"DISPLAY", server.displayName()}, {"ALSOFT_DRIVERS", "null"}});
    const auto started = SteadyClock::now();
    e2e::ChildProcess child({program.string()}, workDir, env, workDir / (program.filename().string() + ".stdout"),
                            workDir / (program.filename().string() + ".stderr"));
    const std::optional<e2e::XWindow> window = nextMappedWindow(server, started + e2e::patience);
    const std::chrono::duration<double, std::milli> took = SteadyClock::now() - started;
    if (!window)
        throw std::runtime_error(program.string() + " showed no window within " +
                                 std::to_string(e2e::patience.count()) + " ms");
    e2e::GameWindow(server, *window).requestClose();
    if (!child.waitExit(Ms(5000)))
        child.stop();
    XSync(server.display(), False);
    return took.count();
}

std::string fixed(double value, int digits)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse(argc, argv);
        TempDir dir;
        fs::create_directory_symlink(fs::absolute(options.res), dir.path() / "res");
        e2e::XServer server(dir.path(), "1280x1024x24");
        XSelectInput(server.display(), server.root(), SubstructureNotifyMask);
        XSync(server.display(), False);

        execToWindow(server, options.game, dir.path());
        execToWindow(server, options.reference, dir.path());
        std::vector<double> game, reference, ratios;
        for (int round = 1; round <= options.rounds; ++round) {
            const bool gameFirst = round % 2 == 1;
            const double first = execToWindow(server, gameFirst ? options.game : options.reference, dir.path());
            const double second = execToWindow(server, gameFirst ? options.reference : options.game, dir.path());
            game.push_back(gameFirst ? first : second);
            reference.push_back(gameFirst ? second : first);
            ratios.push_back(game.back() / reference.back());
            std::cout << "round " << round << "  game " << fixed(game.back(), 1) << " ms  reference "
                      << fixed(reference.back(), 1) << " ms" << std::endl;
        }
        const auto range = [](const std::vector<double>& values) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            return fixed(*low, 1) + " to " + fixed(*high, 1) + " ms, median " + fixed(median(values), 1) + " ms";
        };
        std::cout << "game       " << range(game) << "\nreference  " << range(reference)
                  << "\nexec to window: game / reference " << fixed(median(game) / median(reference), 3)
                  << " (medians), pair by pair " << fixed(median(ratios), 3) << " (median); target: at most 1.05"
                  << std::endl;
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "korvandi_startup: " << error.what() << " (options: --rounds N --res DIR --game PATH "
                  << "--reference PATH)" << std::endl;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "korvandi_startup: " << error.what() << std::endl;
        return 1;
    }
}
