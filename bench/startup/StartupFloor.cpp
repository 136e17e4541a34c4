// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor of the game's start: the game's window opened by SFML with
// nothing loaded, cleared to a colour every frame until it is closed. No
// start of the game's can come sooner than this program's.

#include "game/desktop/Desktop.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

#include <iostream>

int main()
{
    const DisplayConnection display;
    if (!display.reachable()) {
        std::cerr << "korvandi_startup_floor: cannot open the X display" << std::endl;
        return 1;
    }
    sf::RenderWindow window(sf::VideoMode(800, 800, 32), "Korvandi", sf::Style::Default);
    centre(window);
    window.setVerticalSyncEnabled(true);
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (closeRequested(event))
                window.close();
        }
        // The sky of the game's backdrop.
        window.clear(sf::Color(190, 225, 230));
        window.display();
    }
    return 0;
}
