// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What one simulation step, the status line and one drawn frame of the level
// cost, on textures of the real art's sizes.

#include "AssetManager.h"
#include "Game.h"
#include "InTurn.h"
#include "LevelAssets.h"
#include "Offscreen.h"
#include "ReferenceScene.h"
#include "WalkingLevel.h"

#include <SFML/Graphics/Image.hpp>

#include <benchmark/benchmark.h>

#include <array>

namespace {

// Reading the pixels back waits until the software renderer has really
// drawn them, so the frame's whole cost falls inside the measurement.
void finishFrame(sf::RenderTexture& target)
{
    target.display();
    sf::Image pixels = target.getTexture().copyToImage();
    benchmark::DoNotOptimize(pixels.getPixelsPtr());
}

// Runs `body` once per iteration on a level that starts over after each
// cycle; the restart is not part of the measurement.
template <typename Body>
void walkThroughCycles(benchmark::State& state, Body body)
{
    level::loadAssets();
    WalkingLevel walk;
    for (auto _ : state) {
        if (walk.cycleEnded()) {
            state.PauseTiming();
            walk.restart();
            state.ResumeTiming();
        }
        body(walk);
    }
}

void BM_Step(benchmark::State& state)
{
    walkThroughCycles(state, [](WalkingLevel& walk) { walk.step(); });
}
BENCHMARK(BM_Step);

void BM_StatusString(benchmark::State& state)
{
    // A spread of the values a walk through the level shows.
    const std::array<int, 4> sand = {1000000, 999994, 873412, 5};
    const std::array<double, 4> leakage = {0.0, 0.01, 0.04, 0.25};
    int i = 0;
    for (auto _ : state) {
        const std::string text = statusString(sand[i % 4], leakage[(i / 4) % 4], sf::milliseconds(12 * i));
        benchmark::DoNotOptimize(text.data());
        ++i;
    }
}
BENCHMARK(BM_StatusString);

void gameFrame(WalkingLevel& walk, sf::RenderTexture& target)
{
    walk.step();
    walk.game().draw(target);
    finishFrame(target);
}

void referenceFrame(ReferenceScene& scene, sf::RenderTexture& target)
{
    scene.drawNext(target);
    finishFrame(target);
}

ReferenceScene makeReferenceScene()
{
    return ReferenceScene(recordCycle(), AssetManager::getFonts("quicksand"));
}

void BM_GameFrame(benchmark::State& state)
{
    sf::RenderTexture& target = offscreen();
    walkThroughCycles(state, [&target](WalkingLevel& walk) { gameFrame(walk, target); });
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFrame(benchmark::State& state)
{
    level::loadAssets();
    sf::RenderTexture& target = offscreen();
    ReferenceScene scene = makeReferenceScene();
    for (auto _ : state)
        referenceFrame(scene, target);
}
BENCHMARK(BM_ReferenceFrame)->Unit(benchmark::kMicrosecond);

// The same two frames drawn in turn, for the ratio. The level's restart, once
// in 400 frames and a few microseconds long, falls inside the game's time.
void BM_FramesInTurn(benchmark::State& state)
{
    level::loadAssets();
    sf::RenderTexture& target = offscreen();
    ReferenceScene scene = makeReferenceScene();
    WalkingLevel walk;
    timeInTurn(
        state,
        [&] {
            if (walk.cycleEnded())
                walk.restart();
            gameFrame(walk, target);
        },
        [&] { referenceFrame(scene, target); });
}
BENCHMARK(BM_FramesInTurn)->Unit(benchmark::kMicrosecond);

} // namespace
