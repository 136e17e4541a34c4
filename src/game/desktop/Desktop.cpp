// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/desktop/Desktop.h"

#include <SFML/Window/VideoMode.hpp>

// The one place that knows which desktop it runs on.
#ifdef _WIN32

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <windows.h>

void plainLineEnds()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// A Windows session always has its desktop, and SFML reports a window it
// cannot create instead of aborting.
DisplayConnection::DisplayConnection() = default;

DisplayConnection::~DisplayConnection() = default;

bool DisplayConnection::reachable() const
{
    return true;
}

// TerminateProcess rather than exit: no DLL's way out runs either, and
// none of them tears a window down behind the game's back.
void closeForGood(sf::RenderWindow&)
{
    std::cout.flush();
    std::cerr.flush();
    TerminateProcess(GetCurrentProcess(), 0);
}

#else

#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>

// They already do.
void plainLineEnds() {}

namespace {

// Xlib's own handler writes several lines; it must not return either.
int reportLostDisplay(Display* display)
{
    std::cerr << "korvandi: lost the connection to the X display \"" << DisplayString(display) << "\"" << std::endl;
    std::_Exit(EXIT_FAILURE);
}

} // namespace

DisplayConnection::DisplayConnection() : connection(XOpenDisplay(nullptr))
{
    XSetIOErrorHandler(reportLostDisplay);
}

DisplayConnection::~DisplayConnection()
{
    if (connection != nullptr)
        XCloseDisplay(static_cast<Display*>(connection));
}

bool DisplayConnection::reachable() const
{
    return connection != nullptr;
}

void closeForGood(sf::RenderWindow& window)
{
    window.close();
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
