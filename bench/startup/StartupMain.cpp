// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times the start as a player sees it: from starting the program to its
// window being mapped on the X server, and on to the first frame drawn in
// it, for the game, for a bare SFML program that loads the same res tree
// with SFML's own calls, opens the same window and shows the backdrop, and
// for the floor, an SFML program that loads nothing and opens the same
// window. They run in turn on one private Xvfb, the first in each round
// going round, after one warm-up round that fills the file cache.
//
//   korvandi_startup [--rounds N] [--res DIR] [--game PATH] [--reference PATH]
//                    [--floor PATH] [--drop SOURCE=res/DEST]...
//
// With --drop both run in a copy of the res tree with each SOURCE file
// copied in as res/DEST, to see what a file a player drops in costs.

#include "ChildProcess.h"
#include "CommandLine.h"
#include "GameSession.h"
#include "GameWindow.h"
#include "PaceReport.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Waiting.h"
#include "XServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <functional>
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

// A file copied into the tree the programs start in.
struct Drop {
    fs::path source;
    fs::path destination; // relative, under res/
};

struct Options {
    int rounds = 15;
    fs::path res = KORVANDI_STARTUP_RES;
    fs::path game = e2e::gameExecutable();
    fs::path reference = KORVANDI_STARTUP_REFERENCE;
    fs::path floor = KORVANDI_STARTUP_FLOOR;
    std::vector<Drop> drops;
};

Drop parseDrop(const std::string& value)
{
    const auto split = value.rfind("=res/");
    if (split == std::string::npos || split == 0)
        throw UsageError("--drop wants SOURCE=res/DEST, not " + value);
    Drop drop{value.substr(0, split), fs::path(value.substr(split + 1)).lexically_normal()};
    if (*drop.destination.begin() != "res" || drop.destination.filename().empty())
        throw UsageError("--drop's destination must be a file under res/, not " + value.substr(split + 1));
    if (!fs::is_regular_file(drop.source))
        throw UsageError("--drop's source " + drop.source.string() + " is not a file");
    return drop;
}

Options parse(int argc, char** argv)
{
    Options options;
    std::vector<std::string> drops;
    parseOptions(argc, argv,
                 {{{"--res", &options.res},
                   {"--game", &options.game},
                   {"--reference", &options.reference},
                   {"--floor", &options.floor}},
                  {{"--rounds", &options.rounds}},
                  {{"--drop", &drops}}});
    for (const std::string& drop : drops)
        options.drops.push_back(parseDrop(drop));
    return options;
}

// The res tree in `workDir`: the given one itself, or a copy with the drops.
void placeResources(const Options& options, const fs::path& workDir)
{
    if (options.drops.empty()) {
        fs::create_directory_symlink(fs::absolute(options.res), workDir / "res");
        return;
    }
    fs::copy(options.res, workDir / "res", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const Drop& drop : options.drops) {
        fs::create_directories((workDir / drop.destination).parent_path());
        fs::copy_file(drop.source, workDir / drop.destination, fs::copy_options::overwrite_existing);
        std::cout << "dropped " << drop.source.string() << " in as " << drop.destination.generic_string() << "\n";
    }
}

// Waits for the next event that `wanted` accepts, or the deadline.
bool waitForEvent(e2e::XServer& server, SteadyClock::time_point deadline,
                  const std::function<bool(const XEvent&)>& wanted)
{
    Display* display = server.display();
    while (SteadyClock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (wanted(event))
                return true;
        }
        const auto left = std::chrono::duration_cast<Ms>(deadline - SteadyClock::now());
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::max<Ms::rep>(1, left.count())));
    }
    return false;
}

// The next top-level window mapped on the server, or nothing by the deadline.
std::optional<e2e::XWindow> nextMappedWindow(e2e::XServer& server, SteadyClock::time_point deadline)
{
    std::optional<e2e::XWindow> mapped;
    waitForEvent(server, deadline, [&](const XEvent& event) {
        if (event.type == MapNotify && event.xmap.event == server.root())
            mapped = event.xmap.window;
        return mapped.has_value();
    });
    return mapped;
}

// A pixel of the backdrop in the game's first frame, before its first step
// (when the ground strip still covers the top 200 rows) and after, clear of
// the hero, the monster and the status text; the reference's backdrop
// covers it too. Until a program draws, its window shows the server's black
// root.
const e2e::Box probe{400, 300, 401, 301};

bool drawn(const e2e::GameWindow& window)
{
    const e2e::Screenshot shot = window.capture(probe);
    return shot.valid() && shot.at(probe.left, probe.top) != e2e::Rgb{};
}

// Waits until the probe is drawn, looking again at every damage report on
// the window, and once before the first in case the frame came already.
bool waitForFirstFrame(e2e::XServer& server, e2e::XWindow id, SteadyClock::time_point deadline)
{
    Display* display = server.display();
    const e2e::GameWindow window(server, id);
    const Damage damage = XDamageCreate(display, id, XDamageReportNonEmpty);
    XSync(display, False);
    const bool seen = drawn(window) || waitForEvent(server, deadline, [&](const XEvent& event) {
                          if (event.type != server.damageNotify())
                              return false;
                          XDamageSubtract(display, damage, None, None);
                          return drawn(window);
                      });
    XDamageDestroy(display, damage);
    server.takeErrors();
    return seen;
}

struct Start {
    double map = 0, firstFrame = 0; // ms after exec
};

Start timeStart(e2e::XServer& server, const fs::path& program, const fs::path& workDir)
{
    const auto env = e2e::environmentWith({{"DISPLAY", server.displayName()}, {"ALSOFT_DRIVERS", "null"}});
    const auto started = SteadyClock::now();
    const auto deadline = started + e2e::patience;
    e2e::ChildProcess child({program.string()}, workDir, env, workDir / (program.filename().string() + ".stdout"),
                            workDir / (program.filename().string() + ".stderr"));
    const auto since = [&] { return std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count(); };
    const std::optional<e2e::XWindow> window = nextMappedWindow(server, deadline);
    Start start;
    start.map = since();
    if (!window)
        throw std::runtime_error(program.string() + " showed no window within " +
                                 std::to_string(e2e::patience.count()) + " ms");
    if (!waitForFirstFrame(server, *window, deadline))
        throw std::runtime_error(program.string() + " drew no frame within " + std::to_string(e2e::patience.count()) +
                                 " ms");
    start.firstFrame = since();
    e2e::GameWindow(server, *window).requestClose();
    if (!child.waitExit(Ms(5000)))
        child.stop();
    XSync(server.display(), False);
    return start;
}

// What a program wrote on its error output in the run just made, each line
// under its name; nothing when it wrote nothing.
void printErrorOutput(const fs::path& program, const fs::path& workDir)
{
    for (const std::string& line : linesOf(readFile(workDir / (program.filename().string() + ".stderr"))))
        std::cout << program.filename().string() << " said: " << line << "\n";
}

std::string fixed(double value, int digits)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

// Each program's times and the game's ratios to the others in one figure.
struct Figure {
    std::vector<double> game, reference, floor, ratios, floorRatios;

    void add(double gameTime, double referenceTime, double floorTime)
    {
        game.push_back(gameTime);
        reference.push_back(referenceTime);
        floor.push_back(floorTime);
        ratios.push_back(gameTime / referenceTime);
        floorRatios.push_back(gameTime / floorTime);
    }
};

std::string range(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return fixed(*low, 1) + " to " + fixed(*high, 1) + " ms, median " + fixed(median(values), 1) + " ms";
}

void printFigure(const std::string& name, const Figure& figure)
{
    std::cout << name << ": game " << range(figure.game) << "\n"
              << std::string(name.size(), ' ') << "  reference " << range(figure.reference) << "\n"
              << std::string(name.size(), ' ') << "  floor " << range(figure.floor) << "\n";
}

void printRatio(const std::string& name, const Figure& figure)
{
    std::cout << name << ": game / reference " << fixed(median(figure.game) / median(figure.reference), 3)
              << " (medians), pair by pair " << fixed(median(figure.ratios), 3) << " (median); target: at most 1.05"
              << "\n";
}

void printFloorRatio(const std::string& name, const Figure& figure)
{
    std::cout << name << ": game / floor " << fixed(median(figure.game) / median(figure.floor), 3)
              << " (medians), round by round " << fixed(median(figure.floorRatios), 3)
              << " (median); target: at most 1.3\n";
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse(argc, argv);
        TempDir dir;
        placeResources(options, dir.path());
        e2e::XServer server(dir.path(), "1280x1024x24");
        XSelectInput(server.display(), server.root(), SubstructureNotifyMask);
        XSync(server.display(), False);

        const std::vector<fs::path> programs = {options.game, options.reference, options.floor};
        for (const fs::path& program : programs) {
            timeStart(server, program, dir.path());
            printErrorOutput(program, dir.path());
        }
        Figure map, firstFrame;
        for (int round = 1; round <= options.rounds; ++round) {
            std::vector<Start> starts(programs.size());
            for (std::size_t turn = 0; turn < programs.size(); ++turn) {
                const std::size_t which = (turn + static_cast<std::size_t>(round)) % programs.size();
                starts[which] = timeStart(server, programs[which], dir.path());
            }
            const Start& game = starts[0];
            const Start& reference = starts[1];
            const Start& floor = starts[2];
            map.add(game.map, reference.map, floor.map);
            firstFrame.add(game.firstFrame, reference.firstFrame, floor.firstFrame);
            std::cout << "round " << round << "  game " << fixed(game.map, 1) << " ms to the map, "
                      << fixed(game.firstFrame, 1) << " ms to the first frame  reference " << fixed(reference.map, 1)
                      << " ms, " << fixed(reference.firstFrame, 1) << " ms  floor " << fixed(floor.map, 1) << " ms, "
                      << fixed(floor.firstFrame, 1) << " ms" << std::endl;
        }
        printFigure("exec to window", map);
        printFigure("exec to first frame", firstFrame);
        printRatio("exec to window", map);
        printRatio("exec to first frame", firstFrame);
        printFloorRatio("exec to first frame", firstFrame);
        std::cout << std::flush;
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "korvandi_startup: " << error.what() << " (options: --rounds N --res DIR --game PATH "
                  << "--reference PATH --floor PATH --drop SOURCE=res/DEST)" << std::endl;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "korvandi_startup: " << error.what() << std::endl;
        return 1;
    }
}
