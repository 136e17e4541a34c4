// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Desktop.h"

#include <SFML/Window/VideoMode.hpp>

// The one place that knows which desktop it runs on.
#ifdef _WIN32

#include <cstdio>
#include <fcntl.h>
#include <io.h>

void plainLineEnds()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// A Windows session always has its desktop, and SFML reports a window it
// cannot create instead of aborting.
bool displayReachable()
{
    return true;
}

#else

#include <X11/Xlib.h>

// They already do.
void plainLineEnds() {}

bool displayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

#endif

void centre(sf::RenderWindow& window)
{
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    const sf::Vector2u size = window.getSize();
    const auto half = [](unsigned screen, unsigned window) {
        return screen > window ? static_cast<int>(screen - window) / 2 : 0;
    };
    window.setPosition(sf::Vector2i(half(desktop.width, size.x), half(desktop.height, size.y)));
}

bool closeRequested(const sf::Event& event)
{
    return event.type == sf::Event::Closed ||
           (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape);
}
