// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "GameSession.h"
#include "Screenshot.h"
#include "Waiting.h"

#include <functional>

namespace e2e {

// Lets the game run only in windows timed by the X server and holds it
// still in between, while the test looks at what it showed. The game cannot
// take a step without the server, which it asks for the keys every loop and
// through whom it shows every frame, so a grab of the server stops it at its
// next request. The server itself ends each window (it carries out an XTest
// request delayed by the window's length, then the grab after it), so
// however late the test gets the processor on a busy machine, the game
// never runs for longer than a window between two frames the test reads.
// Keys pressed or released meanwhile are seen by the game from the next
// window on.
class Lockstep {
public:
    Lockstep(GameSession& session, Ms window);
    ~Lockstep();
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;

    // Lets the game run for one window, then captures the whole window
    // while it stands still again; also the session's last frame.
    Screenshot next();
    // Windows and captures until `condition` holds for a capture; returns
    // it, or an invalid frame after `timeout`.
    Screenshot waitForFrame(const std::function<bool(const Screenshot&)>& condition, Ms timeout = patience);
    // The most steps the game can show between two captures: those whose
    // keys the server answered within a window (steps are a step's length
    // apart, and each reads the keys after the one before: window / 12 ms
    // + 2), one taken just before the grab and shown only in the next
    // window, and one for a key request the server answers as it wakes up
    // at the window's end.
    int mostSteps() const { return static_cast<int>(length / stepLength) + 4; }

private:
    GameSession* session;
    Ms length;
};

} // namespace e2e
