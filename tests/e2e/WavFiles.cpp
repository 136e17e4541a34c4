// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WavFiles.h"

#include "TestFiles.h"

#include <cstring>

namespace e2e {

namespace {

// Builds small WAV files in memory and reads WAV files from disk back as mono floats. Writing puts
// one fixed 44-byte header before the samples. Reading walks the chunks in file order, remembers
// the format from the fmt chunk and returns from inside the first data chunk, so fmt has to come
// before data. Multi-byte numbers are read through getLe, which checks no bounds: its callers
// first make sure that the bytes are there.
std::uint32_t getLe(const std::string& in, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

std::string wavBytes(const std::vector<std::int16_t>& samples, unsigned rate)
{
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 100 samples are 200 bytes of data, so it
    // says 236 in a file of 244.
    putLittleEndian(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2); // PCM
    putLittleEndian(out, 1, 2); // mono
    putLittleEndian(out, rate, 4);
    putLittleEndian(out, rate * 2, 4); // bytes per second
    putLittleEndian(out, 2, 2);        // block align
    putLittleEndian(out, 16, 2);       // bits per sample
    out += "data";
    putLittleEndian(out, dataSize, 4);
    for (std::int16_t sample : samples)
        putLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

std::optional<Recording> readWav(const std::filesystem::path& file, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::optional<Recording> {
        if (error != nullptr)
            *error = why;
        return std::nullopt;
    };
    const std::string bytes = readFile(file);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return fail("not a RIFF/WAVE file (" + std::to_string(bytes.size()) + " bytes)");

    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = getLe(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + size > bytes.size())
                return fail("short fmt chunk");
            format = getLe(bytes, body, 2);
            channels = getLe(bytes, body + 2, 2);
            rate = getLe(bytes, body + 4, 4);
            bits = getLe(bytes, body + 14, 2);
            // An extensible header hides the real format code behind 0xFFFE; without this step no
            // sample branch below would match.
            if (format == 0xFFFE && size >= 40)
                format = getLe(bytes, body + 24, 2); // first bytes of the sub-format GUID
        } else if (id == "data") {
            if (channels == 0 || bits == 0)
                return fail("data chunk before fmt chunk");
            // With no usable size the data runs to the end of the file: a header claiming 1000
            // bytes where 400 follow gives those 400.
            if (size == 0 || size == 0xFFFFFFFFu || body + size > bytes.size())
                size = bytes.size() - body;
            const unsigned width = bits / 8;
            const std::size_t frames = size / (width * channels);
            Recording recording;
            recording.rate = rate;
            recording.samples.reserve(frames);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                double sum = 0;
                for (unsigned channel = 0; channel < channels; ++channel) {
                    // Channels are interleaved: in 16-bit stereo, frame 3 of channel 1 lies (3 * 2
                    // + 1) * 2 = 14 bytes into the data.
                    const std::size_t p = body + (frame * channels + channel) * width;
                    double value = 0;
                    if (format == 3 && bits == 32) {
                        const std::uint32_t raw = getLe(bytes, p, 4);
                        float f;
                        std::memcpy(&f, &raw, 4);
                        value = f;
                    } else if (format == 1 && bits == 8) {
                        // 8-bit PCM is unsigned around 128: 0 becomes -1, 128 becomes 0 and 255
                        // about 0.992.
                        value = (static_cast<int>(static_cast<unsigned char>(bytes[p])) - 128) / 128.0;
                    } else if (format == 1 && bits == 16) {
                        // The cast brings back the sign: 0x8000 is -32768, hence -1.
                        value = static_cast<std::int16_t>(getLe(bytes, p, 2)) / 32768.0;
                    } else if (format == 1 && bits == 32) {
                        value = static_cast<std::int32_t>(getLe(bytes, p, 4)) / 2147483648.0;
                    } else {
                        return fail("unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) +
                                    " bits");
                    }
                    sum += value;
                }
                // The mean, not the sum, keeps the mix within the range of one channel: 0.5 and
                // -0.25 give 0.125.
                recording.samples.push_back(static_cast<float>(sum / channels));
            }
            return recording;
        }
        // Chunks are padded to an even length that their size leaves out: a body at 20 of size 5
        // puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return fail("no data chunk");
}

} // namespace e2e
