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
// program asks first and says so in one line. On Windows there is always
// a desktop.
bool displayReachable();

// SFML 2.5 centres a new window vertically by the screen's width, which puts
// the bottom of a tall window below the edge of a landscape screen; this
// centres it by the desktop's real size.
void centre(sf::RenderWindow& window);

// The window's close button or the Escape key.
bool closeRequested(const sf::Event& event);
