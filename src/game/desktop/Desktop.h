// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

// What a program with a window needs from the desktop before and after it
// opens one.

// The one-line messages end in a plain newline on every desktop; Windows'
// C runtime would otherwise write CR LF.
void plainLineEnds();

// SFML aborts the whole process when it cannot reach an X server, so a
// program connects first and says so in one line. It holds that connection
// until it ends: an X server started without -noreset, as xvfb-run starts
// its, resets when its last client leaves, and SFML's own connection,
// opened a moment later, met the reset now and then and aborted. A
// connection lost later ends the program with one line and exit code 1.
// On Windows there is always a desktop.
class DisplayConnection {
public:
    DisplayConnection();
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    bool reachable() const;

private:
    // Xlib's Display, kept out of every file that includes this one.
    void* connection = nullptr;
};

// SFML 2.5 centres a new window vertically by the screen's width, which puts
// the bottom of a tall window below the edge of a landscape screen; this
// centres it by the desktop's real size.
void centre(sf::RenderWindow& window);

// The window's close button or the Escape key.
bool closeRequested(const sf::Event& event);

// Closes the window for good once the player has left. Under Wine the way
// out now and then ended the game with exit code 1 and Xlib's BadWindow on
// X_UnmapWindow: a window unmapped that was already gone, while the game's
// window and SFML's hidden context windows were torn down. A Windows game
// has nothing left to save by then, so there the process ends here, with
// exit code 0, and leaves its windows and GL contexts to the system. The
// caller closes the sound device first.
void closeForGood(sf::RenderWindow& window);
