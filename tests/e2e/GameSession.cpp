// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "GameSession.h"

#include "GameWindow.h"
#include "Keyboard.h"
#include "TestFiles.h"
#include "XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace e2e {

// Runs the game as a child process on an X server of its own, so a test can watch its window,
// count its frames and send it keys. The constructor brings up the server, the keyboard and then
// the game; the destructor ends the game before the server it draws on. The window is looked up on
// first use: window(), frame() and framesShown() go through waitForWindow(), which keeps the
// result in win and starts the damage reports that framesShown() counts. The waiting methods poll
// those two readings through waitUntil.
fs::path gameExecutable()
{
    // KORVANDI_GAME points the suite at another build, an installed copy
    // for instance.
    if (const char* other = std::getenv("KORVANDI_GAME"); other != nullptr && *other != '\0')
        return other;
    return KORVANDI_E2E_GAME;
}

GameSession::GameSession(const fs::path& workDir, GameOptions options) : dir(workDir), opts(std::move(options))
{
    server = std::make_unique<XServer>(dir, opts.screen);
    keys = std::make_unique<Keyboard>(*server);
    // Later writes win: the caller's environment may replace the sound driver, or drop it with an
    // empty value, which environmentWith treats as a removal. DISPLAY is written last, so the
    // caller can't send the game to another server.
    std::map<std::string, std::string> changes = {{"ALSOFT_DRIVERS", "null"}};
    for (const auto& [name, value] : opts.environment)
        changes[name] = value;
    changes["DISPLAY"] = server->displayName();
    const fs::path program = opts.executable.empty() ? gameExecutable() : opts.executable;
    game = std::make_unique<ChildProcess>(std::vector<std::string>{program.string()}, dir, environmentWith(changes),
                                          dir / "korvandi.stdout", dir / "korvandi.stderr");
}

GameSession::~GameSession()
{
    // Releasing keys needs a live connection, and both keys and win point at the server, so the
    // server has to go last.
    keys->releaseAll();
    game.reset();
    win.reset();
    keys.reset();
    server.reset();
}

namespace {

// The two answers of a window manager that the game waits for: our X
// servers run none. A window manager marks each window it maps as in its
// normal state (WM_STATE); Wine's X driver, which runs the Windows build,
// waits up to 2 s for that mark before it closes a window. SFML on Linux
// never reads it. And it gives the new window the focus, without which the
// game reads no keys.
void answerAsWindowManager(Display* display, Window window)
{
    const Atom state = XInternAtom(display, "WM_STATE", False);
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits, so the element
    // type must stay long.
    const long normal[2] = {NormalState, None};
    XChangeProperty(display, window, state, state, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal),
                    2);
    // The server refuses the focus to a window that isn't viewable; findWindowByTitle returns only
    // viewable ones.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

} // namespace

GameWindow* GameSession::waitForWindow()
{
    // Only a success is remembered: after a time-out win is still empty, and the next call
    // searches again.
    if (win)
        return win.get();
    std::optional<XWindow> found;
    waitUntil(
        [&] {
            found = findWindowByTitle(*server, "Korvandi");
            return found.has_value() || !game->running();
        },
        opts.windowTimeout, Ms(5));
    if (found) {
        win = std::make_unique<GameWindow>(*server, *found);
        // Raw rectangles are reported for each drawing without the damage having to be subtracted
        // first. Frames shown before this line are not counted.
        damage = XDamageCreate(server->display(), *found, XDamageReportRawRectangles);
        answerAsWindowManager(server->display(), *found);
        server->takeErrors();
    }
    return win.get();
}

GameWindow& GameSession::window()
{
    if (!waitForWindow())
        throw std::runtime_error("the game's window did not appear; stderr: " + stderrText());
    return *win;
}

Screenshot GameSession::frame()
{
    Screenshot shot = window().capture();
    // An invalid capture leaves the previous one in place, so lastFrame() still has a picture
    // after the window is gone.
    if (shot.valid())
        last = shot;
    return shot;
}

Screenshot GameSession::waitForFrame(const std::function<bool(const Screenshot&)>& condition, Ms timeout)
{
    Screenshot found;
    waitUntil(
        [&] {
            const Screenshot shot = frame();
            if (shot.valid() && condition(shot)) {
                found = shot;
                return true;
            }
            return false;
        },
        timeout, Ms(4));
    return found;
}

unsigned long GameSession::framesShown()
{
    if (!waitForWindow())
        return shown;
    Display* display = server->display();
    XSync(display, False);
    // Empties the whole event queue and drops what isn't a damage report. Reports with `more` set
    // are skipped, so a frame reported as three rectangles adds one.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // A frame's damage may come as several rectangles; the last says so.
        const auto* report = reinterpret_cast<const XDamageNotifyEvent*>(&event);
        if (event.type == server->damageNotify() && report->damage == damage && !report->more)
            ++shown;
    }
    return shown;
}

bool GameSession::waitForFrames(unsigned long count, Ms timeout)
{
    const unsigned long from = framesShown();
    // With 10 frames shown and a count of 2 this ends at 12. The second check of running() turns
    // an early end of the game into false.
    return waitUntil([&] { return framesShown() >= from + count || !game->running(); }, timeout) && game->running();
}

bool GameSession::watch(unsigned long count, Ms atLeast, const std::function<void(const Screenshot&)>& each, Ms timeout)
{
    const unsigned long from = framesShown();
    const auto start = SteadyClock::now();
    return waitUntil(
               [&] {
                   const Screenshot shot = frame();
                   if (shot.valid())
                       each(shot);
                   return !game->running() || (framesShown() >= from + count && SteadyClock::now() - start >= atLeast);
               },
               timeout, Ms(4)) &&
           game->running();
}

Screenshot GameSession::waitForStill(const std::function<bool(const Screenshot&, const Screenshot&)>& same,
                                     unsigned long count, Ms atLeast, Ms timeout)
{
    const auto deadline = SteadyClock::now() + timeout;
    // Each round takes a new first frame and watches one whole span against it. A difference
    // doesn't cut the span short; it only makes the loop start another, with the time that is
    // left.
    while (SteadyClock::now() < deadline) {
        const Screenshot first = frame();
        if (!first.valid())
            return {};
        bool still = true;
        const auto left = std::chrono::duration_cast<Ms>(deadline - SteadyClock::now());
        if (!watch(
                count, atLeast, [&](const Screenshot& later) { still = still && same(first, later); }, left))
            return {};
        if (still)
            return last;
    }
    return {};
}

void GameSession::pressEscape()
{
    window().focus();
    keys->tap("Escape");
}

std::optional<ExitStatus> GameSession::quitWithEscape(Ms timeout)
{
    window().focus();
    keys->press("Escape");
    // Escape stays down until the game has ended or the time is up, so a game that is slow to read
    // its keys can't miss it. The release follows in both cases.
    const auto status = game->waitExit(timeout);
    keys->release("Escape");
    return status;
}

std::string GameSession::stderrText() const
{
    return readFile(dir / "korvandi.stderr");
}

std::string GameSession::stdoutText() const
{
    return readFile(dir / "korvandi.stdout");
}

RunResult runUntilExit(const fs::path& workDir, Ms timeout, GameOptions options)
{
    RunResult result;
    GameSession session(workDir, std::move(options));
    waitUntil(
        [&] {
            // Once seen, the window counts as having appeared, even if it is gone by the time the
            // game ends.
            if (!result.windowAppeared && findWindowByTitle(session.x(), "Korvandi"))
                result.windowAppeared = true;
            return !session.process().running();
        },
        timeout, Ms(5));
    result.exit = session.process().waitExit(Ms(0));
    if (!result.exit)
        session.process().stop();
    result.stderrText = session.stderrText();
    return result;
}

} // namespace e2e
