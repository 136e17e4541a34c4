// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/System/Time.hpp>

// A clock with sf::Clock's interface that reads one process-wide time source.
// The game runs on the steady system clock; a test switches the source to a
// manual one and sets the time, so every time gate can be checked exactly
// without sleeping.
class Clock {
public:
    Clock();

    sf::Time getElapsedTime() const;
    sf::Time restart();

    static sf::Time now();
    static void setManualTime(sf::Time time);
    static void advanceManualTime(sf::Time step);
    static void useSystemTime();

private:
    sf::Time startTime;
};
