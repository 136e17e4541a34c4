// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ScrollTrack.h"

// Adds up the shortest signed step between successive wrapped readings, and flags a gap in time
// too long for that step to be certain.
ScrollTrack::ScrollTrack(int periodPx, double fastest)
    : period(periodPx),
      longestGap(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period / 2.0 / fastest)))
{
}

long ScrollTrack::add(int scroll, Clock::time_point at)
{
    if (started) {
        if (at - lastAt >= longestGap)
            lost = true;
        // With period 100, 90 to 10 gives -80, wrapped to 20; 10 to 90 gives 80, then -20 below.
        int delta = ((scroll - last) % period + period) % period;
        if (2 * delta > period)
            delta -= period;
        total += delta;
    } else {
        total = scroll;
        started = true;
    }
    last = scroll;
    lastAt = at;
    return total;
}
