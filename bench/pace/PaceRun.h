// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "BackdropMatcher.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

// A step moves the hero this far; the game steps when more than 11 whole
// milliseconds have passed since the last step, so at most every 12 ms.
constexpr int walkStepPx = 5;
constexpr double gateStepsPerSecond = 1000.0 / 12;

// A program the pace tool plays: the game or the reference.
struct Program {
    std::string name;
    std::filesystem::path executable;
    // Prints "walked N steps" when it ends, which the backdrop reading must
    // agree with.
    bool countsSteps = false;
};

struct PaceSettings {
    std::filesystem::path resTree;
    std::filesystem::path frameCounter; // the preloaded library
    std::chrono::milliseconds window{20000};
    std::chrono::milliseconds warmUp{1000};
    std::chrono::milliseconds interval{100};
};

// What one run measured over its sampling window.
struct RunFigures {
    double stepsPerSecond = 0;
    double framesPerSecond = 0;
    double cpuPercent = 0; // of one core
    double peakMiB = 0;
    double playSeconds = 0; // how long the program had been playing when the peak was read
    int samples = 0;
    int offTrack = 0; // samples in which the backdrop was not found
};

// Why a run could not be measured, in one line.
struct PaceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts `program` in its own X server in a fresh directory holding the
// resource tree, holds Right and measures it; throws PaceError.
RunFigures playAndMeasure(const Program& program, const PaceSettings& settings, const BackdropMatcher& matcher);
