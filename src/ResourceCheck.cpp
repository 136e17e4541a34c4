// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ResourceCheck.h"
#include "ResourceFile.h"
#include "ResourceLimits.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace resource {

namespace {

std::uint32_t littleEndian(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | b[at + i];
    return value;
}

bool startsWith(const std::vector<unsigned char>& b, std::size_t at, const char* text)
{
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        if (at + i >= b.size() || b[at + i] != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

struct WaveHeader {
    // Why SFML must not open the file, or empty; for other formats empty.
    std::string problem;
    // Where the samples start and where the header says they end; zero
    // when the walk found no data chunk.
    std::uint64_t dataStart = 0;
    std::uint64_t dataEnd = 0;
    std::uint64_t fileSize = 0;
};

// Walks a RIFF/WAVE file's chunks the way SFML's reader does: each chunk
// skipped by the size it states, with no padding byte after an odd one
// (SFML reads the next chunk from there, so the check must too).
WaveHeader readWave(const fs::path& file)
{
    WaveHeader wave;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> riff(12);
    if (!in.read(reinterpret_cast<char*>(riff.data()), 12) || !startsWith(riff, 0, "RIFF") ||
        !startsWith(riff, 8, "WAVE"))
        return wave;
    wave.fileSize = fileSize(file);

    bool formatSeen = false;
    unsigned bytesPerSample = 0;
    std::vector<unsigned char> chunk(8);
    while (in.read(reinterpret_cast<char*>(chunk.data()), 8)) {
        const std::uint32_t size = littleEndian(chunk, 4, 4);
        const std::streamoff start = in.tellg();
        if (startsWith(chunk, 0, "data")) {
            if (!formatSeen) {
                wave.problem = "WAVE data comes before its format";
                return wave;
            }
            wave.dataStart = static_cast<std::uint64_t>(start);
            wave.dataEnd = wave.dataStart + size / bytesPerSample * bytesPerSample;
            return wave;
        }
        if (startsWith(chunk, 0, "fmt ")) {
            std::vector<unsigned char> format(16);
            if (size < 16 || !in.read(reinterpret_cast<char*>(format.data()), 16)) {
                wave.problem = "WAVE format chunk is too short";
                return wave;
            }
            const std::uint32_t channels = littleEndian(format, 2, 2);
            const std::uint32_t rate = littleEndian(format, 4, 4);
            if (channels == 0 || rate == 0 || littleEndian(format, 12, 2) == 0) {
                wave.problem = "WAVE format has no channels, rate or block alignment";
                return wave;
            }
            if (channels > mostChannels || rate > highestSampleRate) {
                wave.problem = "WAVE format claims " + std::to_string(channels) + " channels at " +
                               std::to_string(rate) + " Hz; SFML plays at most " + std::to_string(mostChannels) +
                               " channels at up to " + std::to_string(highestSampleRate) + " Hz";
                return wave;
            }
            formatSeen = true;
            // SFML refuses other sample sizes when it opens the file.
            bytesPerSample = std::max(1u, littleEndian(format, 14, 2) / 8);
        }
        in.seekg(start + static_cast<std::streamoff>(size));
    }
    if (!formatSeen)
        wave.problem = "WAVE file has no format chunk";
    return wave;
}

} // namespace

std::string brokenWave(const fs::path& file)
{
    return readWave(file).problem;
}

std::string waveDataBeyondFile(const fs::path& file)
{
    const WaveHeader wave = readWave(file);
    if (!wave.problem.empty() || wave.dataEnd <= wave.fileSize)
        return "";
    return "WAVE data claims " + std::to_string(wave.dataEnd - wave.dataStart) + " bytes but the file holds " +
           std::to_string(wave.fileSize - wave.dataStart) + " after its header";
}

std::string soundRefusal(const fs::path& file)
{
    if (std::string reason = brokenWave(file); !reason.empty())
        return reason;
    return waveDataBeyondFile(file);
}

std::string musicRefusal(const fs::path& file)
{
    return brokenWave(file);
}

} // namespace resource
