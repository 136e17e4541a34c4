// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "PaceRun.h"

#include <iosfwd>
#include <string>
#include <vector>

// One round: the game, then the reference, under the same conditions.
struct Round {
    RunFigures game;
    RunFigures reference;
};

double median(std::vector<double> values);

// One line of figures for one run.
std::string runLine(int round, const std::string& name, const RunFigures& figures);

// The medians of both programs and, pair by pair, of the game's figures over
// the reference's, against the gate's limit and the target pace ratio.
void printSummary(std::ostream& out, const std::vector<Round>& rounds);
