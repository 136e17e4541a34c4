// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

namespace synth {

// Short sound effects, each starting and ending at exactly zero.
std::vector<double> jumpEffect(int rate);  // a rising chirp, 0.2 s
std::vector<double> punchEffect(int rate); // a dull thump with a slap, 0.15 s
std::vector<double> hitEffect(int rate);   // a falling, buzzing hurt sound, 0.3 s

} // namespace synth
