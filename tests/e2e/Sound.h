// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the game plays, recorded and read back: OpenAL Soft's wave-file
// driver writes the mix into a WAV file as it plays, and the recording is
// taken apart into the bursts of tone it holds.

#include "GameSession.h"
#include "Level.h"
#include "WavFiles.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The fixture level, played with its sound written into a file.
class RecordedLevelTest : public LevelTest {
protected:
    // The options for OpenAL Soft to write the mix, mono 16-bit at
    // 44100 Hz, into `file`. The Windows build under Wine takes them too:
    // it reads both paths on the drive that maps the Linux root.
    GameOptions waveDriver(const fs::path& file);
    // Lets the game play until what `file` holds so far is `enough` (read
    // every 100 ms, for `patience` at most), then ends it with Escape and
    // reads the file; `what` names it when it never is.
    std::optional<Recording> recordUntil(const fs::path& file, const std::string& what,
                                         const std::function<bool(const Recording&)>& enough);
    // The same, until `file` holds `seconds` of sound.
    std::optional<Recording> record(const fs::path& file, double seconds);
};

struct Burst {
    double start = 0, length = 0; // seconds
    // Hz, from the span between the burst's first and last zero crossings,
    // so that where the 5 ms windows fall on the tone does not shift it.
    double frequency = 0;
};

// Runs of 5 ms windows whose peak exceeds `threshold`.
std::vector<Burst> bursts(const Recording& recording, float threshold);

float peakOf(const Recording& recording);

// Whether a FLAC file says how long it is: one its encoder wrote to a pipe
// (`ffmpeg -f flac - > out.flac`) leaves the count in its STREAMINFO 0.
enum class FlacLength { Told, LeftBlank };

// Mono 16-bit FLAC at `rate`, written by libsndfile.
std::string flacBytes(const std::vector<std::int16_t>& samples, unsigned rate, FlacLength length);

} // namespace e2e
