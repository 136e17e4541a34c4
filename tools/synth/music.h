// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "score.h"

#include <vector>

namespace synth {

// Samples of one sixteenth at this rate and tempo; throws unless whole, so
// that every bar, and the loop, ends exactly on a sample.
long stepSamples(int rate, int bpm);

// Renders the score as one seamless loop: every voice is mixed into a
// circular buffer exactly as long as the bars, so whatever rings past the end
// continues at the start. Throws std::invalid_argument on a malformed score.
std::vector<double> renderMusic(const Score& score, int rate);

} // namespace synth
