// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Sound.h"

#include "ChildProcess.h"
#include "GameSession.h"
#include "SoundFiles.h"
#include "TestFiles.h"
#include "Waiting.h"
#include "WavFiles.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace e2e {

// Has the game's sound written to a wave file, reads that file back and measures the tones in it.
// waveDriver() writes the OpenAL Soft configuration and returns the options the game must be
// started with; recordUntil() then polls the growing file, quits the game and reads the result.
// bursts() and peakOf() work on a recording already read, and flacBytes() turns samples into the
// bytes of a FLAC file.
GameOptions RecordedLevelTest::waveDriver(const fs::path& file)
{
    const fs::path conf = file.parent_path() / (file.stem().string() + ".conf");
    // Dithering would add noise to the samples, which peakOf() would pick up in a recording meant
    // to be silent.
    writeFile(conf, "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 44100\n"
                    "dither = false\n\n[wave]\nfile = " +
                        file.string() + "\n");
    GameOptions options;
    options.environment = {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", conf.string()}};
    return options;
}

std::optional<Recording> RecordedLevelTest::recordUntil(const fs::path& file, const std::string& what,
                                                        const std::function<bool(const Recording&)>& enough)
{
    const bool reached = waitUntil(
        [&] {
            // A file that cannot be read yet counts as not enough, and the next poll tries again.
            const auto sofar = readWav(file);
            return sofar && enough(*sofar);
        },
        patience, Ms(100));
    // A miss is noted without returning, so the game is still told to quit and the caller still
    // gets what was recorded.
    EXPECT_TRUE(reached) << "the recording never held " << what;
    const auto status = game().quitWithEscape(Ms(2000));
    EXPECT_TRUE(status && status->exited && status->code == 0)
        << (status ? status->describe() : "still running after Escape");
    std::string error;
    // The file may have grown between the last poll and the game's exit, so it is read afresh.
    const auto read = readWav(file, &error);
    EXPECT_TRUE(read) << error;
    return read;
}

std::optional<Recording> RecordedLevelTest::record(const fs::path& file, double seconds)
{
    return recordUntil(file, std::to_string(seconds) + " s of sound",
                       [seconds](const Recording& sofar) { return sofar.seconds() >= seconds; });
}

std::vector<Burst> bursts(const Recording& recording, float threshold)
{
    // Windows of about 5 ms: 220 samples at 44100 Hz. A shorter rest at the end is not looked at.
    const std::size_t window = recording.rate / 200;
    std::vector<Burst> found;
    bool inside = false;
    for (std::size_t at = 0; at + window <= recording.samples.size(); at += window) {
        float peak = 0;
        for (std::size_t i = at; i < at + window; ++i)
            peak = std::max(peak, std::abs(recording.samples[i]));
        const double time = static_cast<double>(at) / recording.rate;
        if (peak > threshold && !inside)
            found.push_back({time, 0, 0});
        // The length reaches to the end of the latest loud window: a start at 0.100 s and a last
        // loud window at 0.195 s give 0.100 s. One quiet window ends the burst.
        if (peak > threshold)
            found.back().length = time + 0.005 - found.back().start;
        inside = peak > threshold;
    }
    for (Burst& burst : found) {
        const auto from = static_cast<std::size_t>(burst.start * recording.rate);
        const auto to =
            std::min(recording.samples.size(), static_cast<std::size_t>((burst.start + burst.length) * recording.rate));
        std::size_t first = 0, last = 0;
        int crossings = 0;
        for (std::size_t i = from + 1; i < to; ++i) {
            if ((recording.samples[i - 1] < 0) == (recording.samples[i] < 0))
                continue;
            if (crossings++ == 0)
                first = i;
            last = i;
        }
        // Crossings lie half a period apart, so n of them span n - 1 halves: 89 crossings over
        // 4410 samples at 44100 Hz give 88 / (2 * 0.1) = 440 Hz. With fewer than two the frequency
        // stays 0.
        if (crossings >= 2)
            burst.frequency = (crossings - 1) / (2.0 * static_cast<double>(last - first) / recording.rate);
    }
    return found;
}

float peakOf(const Recording& recording)
{
    float peak = 0;
    for (float sample : recording.samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

std::string flacBytes(const std::vector<std::int16_t>& samples, unsigned rate, FlacLength length)
{
    std::vector<unsigned char> flac =
        writtenSound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, static_cast<int>(rate), [&](SNDFILE* out) {
            sf_writef_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
        });
    if (length == FlacLength::LeftBlank)
        flac = lengthLeftBlank(std::move(flac));
    return {flac.begin(), flac.end()};
}

} // namespace e2e
