// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// Removes the mean when asked, then scales so that the largest magnitude is
// targetPeak of full scale, and rounds to 16-bit PCM.
std::vector<std::int16_t> toPcm(std::vector<double> mix, double targetPeak, bool removeDc);

// Writes a canonical 44-byte-header RIFF/WAVE file: "fmt " (PCM, mono, 16 bit)
// then "data". Throws std::runtime_error when the file cannot be written.
void writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate);

} // namespace synth
