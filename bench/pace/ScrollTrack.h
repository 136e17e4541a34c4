// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

// Unwraps successive readings of a scroll that repeats every `period` pixels
// into the whole distance scrolled, the first reading being less than one
// period from the start. Two readings are taken as the shortest way round
// from each other, which holds while less than half a period can pass
// between them.
class ScrollTrack {
public:
    using Clock = std::chrono::steady_clock;

    // `fastest` is the most the scroll can move in a second.
    ScrollTrack(int period, double fastest);

    // Feeds a reading in [0, period) taken at `at` (in time order); returns
    // the unwrapped scroll.
    long add(int scroll, Clock::time_point at);
    long scrolled() const { return total; }
    // Whether two readings ever came so far apart in time that half a period
    // could have passed between them, which makes the unwrapping a guess.
    bool lostTrack() const { return lost; }

private:
    int period;
    Clock::duration longestGap;
    long total = 0;
    int last = 0;
    bool started = false;
    bool lost = false;
    Clock::time_point lastAt;
};
