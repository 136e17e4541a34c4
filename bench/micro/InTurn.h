// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// The counter a benchmark of work done in turn reports its ratio under.
constexpr const char* inTurnRatio = "game/reference";

// Does the game's work and the reference's once each per iteration, in
// swapped order every other iteration, and reports the ratio of their total
// wall times as the counter inTurnRatio. Between two separate benchmarks the
// machine's speed drifts (here by up to a third within a minute); work done
// in turn always meets the same machine.
template <typename GameWork, typename ReferenceWork>
void timeInTurn(benchmark::State& state, GameWork game, ReferenceWork reference)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration gameTime{};
    Clock::duration referenceTime{};
    const auto timed = [](auto& work, Clock::duration& total) {
        const Clock::time_point start = Clock::now();
        work();
        total += Clock::now() - start;
    };
    bool gameFirst = true;
    for (auto _ : state) {
        if (gameFirst) {
            timed(game, gameTime);
            timed(reference, referenceTime);
        } else {
            timed(reference, referenceTime);
            timed(game, gameTime);
        }
        gameFirst = !gameFirst;
    }
    if (referenceTime.count() > 0)
        state.counters[inTurnRatio] =
            static_cast<double>(gameTime.count()) / static_cast<double>(referenceTime.count());
}
