// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SoundFiles.h"

#include "TempDir.h"
#include "TestFiles.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// Makes sound files as bytes in memory. writtenSound has libsndfile write into a temporary folder
// through the caller's callback and reads the result back before the folder goes; silentFlac
// builds on it. The other two need no library: one edits FLAC bytes it is given, the other repeats
// a fixed header.
std::vector<unsigned char> writtenSound(int format, int channels, int rate, const std::function<void(SNDFILE*)>& write)
{
    TempDir dir;
    const std::filesystem::path file = dir.path() / "sound";
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* out = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (out == nullptr)
        throw std::runtime_error(std::string("libsndfile cannot write this kind: ") + sf_strerror(nullptr));
    write(out);
    // Closing makes libsndfile finish the file, so it has to come before the read.
    sf_close(out);
    const std::string bytes = readFile(file);
    return {bytes.begin(), bytes.end()};
}

std::vector<unsigned char> silentFlac(std::size_t frames, int rate)
{
    const std::vector<short> silence(4096);
    return writtenSound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, rate, [&](SNDFILE* out) {
        // In mono a frame is one sample: 10000 frames go out as 4096, 4096 and 1808.
        for (std::size_t left = frames; left > 0;) {
            const std::size_t now = std::min(left, silence.size());
            sf_writef_short(out, silence.data(), static_cast<sf_count_t>(now));
            left -= now;
        }
    });
}

std::vector<unsigned char> lengthLeftBlank(std::vector<unsigned char> flac)
{
    // "fLaC", the block's header, its block and frame sizes; then 28 bits
    // of rate, channels and depth, and the 36-bit count.
    const std::size_t at = 4 + 4 + 10;
    // Byte 21 shares its high half with the depth, so only its low half, the count's top 4 bits,
    // is cleared; bytes 22 to 25 hold the other 32.
    flac.at(at + 3) &= 0xF0;
    std::fill(flac.begin() + static_cast<std::ptrdiff_t>(at + 4), flac.begin() + static_cast<std::ptrdiff_t>(at + 8),
              0);
    return flac;
}

std::vector<unsigned char> mpegFrameHeaders(std::size_t count)
{
    std::vector<unsigned char> headers;
    for (std::size_t i = 0; i < count; ++i)
        headers.insert(headers.end(), {0xFF, 0xFB, 0x00, 0x64});
    return headers;
}
