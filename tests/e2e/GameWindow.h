// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The game's window on the test's X server: found by its title, read back
// pixel for pixel, and sent what a window manager would send.

#include "Screenshot.h"
#include "XServer.h"

#include <optional>
#include <string>

namespace e2e {

// The game's top-level window as the X server sees it.
class GameWindow {
public:
    GameWindow(XServer& server, XWindow id);

    XWindow id() const { return window; }
    bool exists() const;
    bool viewable() const;
    // Current size in pixels (from the server, not from the game).
    Box geometry() const;
    std::string title() const;

    // Reads `area` (default: the whole window) back; an invalid Screenshot
    // when the server refuses (window gone or not viewable).
    Screenshot capture() const;
    Screenshot capture(Box area) const;

    void focus() const;
    void resize(unsigned width, unsigned height) const;
    // What a window manager sends when the user clicks the close button.
    void requestClose() const;

private:
    XServer* server;
    XWindow window;
};

// Searches the window tree for a viewable top-level window titled `title`.
std::optional<XWindow> findWindowByTitle(XServer& server, const std::string& title);

} // namespace e2e
