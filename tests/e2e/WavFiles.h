// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// WAV files as the tests write them for the game and read back what it
// played.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Mono 16-bit PCM at `rate` samples per second, as a complete WAV file.
std::string wavBytes(const std::vector<std::int16_t>& samples, unsigned rate);

// Samples of a WAV file as floats in [-1, 1], channels mixed down to mono.
struct Recording {
    unsigned rate = 0;
    std::vector<float> samples;
    double seconds() const { return rate == 0 ? 0.0 : static_cast<double>(samples.size()) / rate; }
};
// Reads PCM (8/16/32-bit integer) and 32-bit float WAV files, plain or
// WAVE_FORMAT_EXTENSIBLE. A data chunk whose size field was never filled in
// (a writer still running or killed) is read to the end of the file.
std::optional<Recording> readWav(const std::filesystem::path& file, std::string* error = nullptr);

} // namespace e2e
