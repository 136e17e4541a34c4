// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One run of the real game on a private X server, from its start to its
// end: its window, its frames, its keys, and what it wrote.

#include "ChildProcess.h"
#include "Screenshot.h"
#include "Waiting.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace e2e {

namespace fs = std::filesystem;

class GameWindow;
class Keyboard;
class XServer;

// The game takes a step when more than 11 ms have passed since the last one.
constexpr Ms stepLength(12);

struct GameOptions {
    // Extra environment; ALSOFT_DRIVERS defaults to "null" (no sound card
    // here), DISPLAY is always the session's server.
    std::map<std::string, std::string> environment;
    // How long to wait for the window before giving up.
    Ms windowTimeout = Ms(10000);
    // The X server's screen: landscape, like most monitors.
    std::string screen = "1280x1024x24";
    // The program to start; empty means gameExecutable(). Whatever it is,
    // its window must be titled "Korvandi".
    fs::path executable;
};

// The path of the korvandi executable under test: the build's own, or the
// one the environment variable KORVANDI_GAME names.
fs::path gameExecutable();

// One X server and one run of the game in `workDir`, with stdout and stderr
// captured next to it. Destroying the session ends the game and the server.
class GameSession {
public:
    explicit GameSession(const fs::path& workDir, GameOptions options = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    XServer& x() { return *server; }
    ChildProcess& process() { return *game; }
    Keyboard& keyboard() { return *keys; }

    // Waits for the window titled "Korvandi"; nullptr when the game ended or
    // the time-out passed first. The result stays valid for the session.
    GameWindow* waitForWindow();
    GameWindow& window();

    // A whole-window capture, remembered as the session's last frame.
    Screenshot frame();
    const Screenshot& lastFrame() const { return last; }

    // Polls whole-window frames until `condition` holds for one; returns
    // that frame, or an invalid one after `timeout`.
    Screenshot waitForFrame(const std::function<bool(const Screenshot&)>& condition, Ms timeout = patience);

    // How many frames the game has shown so far, counted from the X
    // server's damage reports on its window: the game puts every frame up
    // with one image request.
    unsigned long framesShown();
    // Waits until the game has shown `count` more frames. A step that read
    // the keys before the call has been shown by the second (every step is
    // drawn in the frame that follows it, and the frame after that one
    // starts by reading the keys anew). False when the game ended or
    // `timeout` passed first.
    bool waitForFrames(unsigned long count, Ms timeout = patience);
    // Polls whole-window frames, passing each to `each`, until the game has
    // shown `count` more frames and `atLeast` has passed: a span that holds
    // steps whether the game draws many frames a step (an idle machine) or
    // fewer than one a step's length (a busy one). False when the game ended
    // or `timeout` passed first.
    bool watch(unsigned long count, Ms atLeast, const std::function<void(const Screenshot&)>& each,
               Ms timeout = patience);
    // Waits until every frame over such a span is the same as the first
    // frame of the span by `same`, and returns the last. Its first frame may
    // still lack a step that read the keys before the call; the span shows
    // that step too. Invalid when the game ended or `timeout` passed first.
    Screenshot waitForStill(const std::function<bool(const Screenshot& first, const Screenshot& later)>& same,
                            unsigned long count, Ms atLeast, Ms timeout = patience);

    // Presses and releases Escape with the window focused.
    void pressEscape();
    // Escape, then the exit within `timeout`; nullopt when it didn't end.
    std::optional<ExitStatus> quitWithEscape(Ms timeout = Ms(2000));

    std::string stderrText() const;
    std::string stdoutText() const;
    const fs::path& directory() const { return dir; }

private:
    fs::path dir;
    GameOptions opts;
    std::unique_ptr<XServer> server;
    std::unique_ptr<Keyboard> keys;
    std::unique_ptr<ChildProcess> game;
    std::unique_ptr<GameWindow> win;
    Screenshot last;
    unsigned long damage = 0;
    unsigned long shown = 0;
};

// What a run that is expected to end by itself left behind.
struct RunResult {
    std::optional<ExitStatus> exit; // nullopt: still running at the time-out (then killed)
    bool windowAppeared = false;
    std::string stderrText;
};
// Starts the game in `workDir` and waits up to `timeout` for it to end by
// itself (for trees the game must refuse).
RunResult runUntilExit(const fs::path& workDir, Ms timeout, GameOptions options = {});

} // namespace e2e
