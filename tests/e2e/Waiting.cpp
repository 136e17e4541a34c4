// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Waiting.h"

#include <thread>

namespace e2e {

// Polls by sleeping between checks: the condition is tested before the deadline, so a zero timeout
// still tests it once and a success on the last check counts.
bool waitUntil(const std::function<bool()>& condition, Ms timeout, Ms interval)
{
    const auto deadline = SteadyClock::now() + timeout;
    while (true) {
        if (condition())
            return true;
        if (SteadyClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

void sleepFor(Ms duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace e2e
