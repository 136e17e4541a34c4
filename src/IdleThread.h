// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <thread>

namespace resource {

// A library call that may never return (libsndfile stuck on a damaged
// header, FreeType running a font's endless charstring) runs on a thread of
// its own; one given up on is left to spin, at this, until the game ends:
// it takes only the time the game leaves. Linux's idle policy or, where
// there is none (MinGW's threads for Windows), the usual policy at its
// lowest priority.
void leaveToIdleTime(std::thread& thread);

} // namespace resource
