// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Waiting for something to show: the tests read the game from outside and
// can only poll what it did.

#include <chrono>
#include <functional>

namespace e2e {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Calls `condition` every `interval` until it returns true; false when
// `timeout` passes first. The condition is always called at least once.
bool waitUntil(const std::function<bool()>& condition, Ms timeout, Ms interval = Ms(3));

// How long a test waits for something the game shows by itself sooner or
// later. The sanitizer build on a machine busy with other work takes many
// times as long as an idle one, and a deadline only has to end a wait that
// would otherwise never end, so it is generous.
constexpr Ms patience(30000);

void sleepFor(Ms duration);

} // namespace e2e
