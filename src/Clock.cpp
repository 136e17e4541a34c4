// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Clock.h"

#include <chrono>

namespace {

// Measures elapsed time as the difference of two readings from now(), which picks the steady clock
// or the manual value for every Clock alike. A start time taken from one source means nothing
// against the other, so set the source before making or restarting clocks.
bool manualSource = false;
sf::Time manualNow;

sf::Time systemNow()
{
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return sf::microseconds(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

} // namespace

Clock::Clock() : startTime(now()) {}

sf::Time Clock::getElapsedTime() const
{
    return now() - startTime;
}

sf::Time Clock::restart()
{
    // A single reading ends the old interval and starts the next, so no time falls between them.
    const sf::Time current = now();
    const sf::Time elapsed = current - startTime;
    startTime = current;
    return elapsed;
}

sf::Time Clock::now()
{
    return manualSource ? manualNow : systemNow();
}

void Clock::setManualTime(sf::Time time)
{
    manualSource = true;
    manualNow = time;
}

void Clock::advanceManualTime(sf::Time step)
{
    setManualTime(manualNow + step);
}

void Clock::useSystemTime()
{
    manualSource = false;
}
