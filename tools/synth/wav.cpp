// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wav.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace synth {

// Turns a floating-point mix into 16-bit samples and stores them as a WAV file. toPcm works on its
// own copy of the mix and takes out the mean before measuring the peak, since that shift changes
// the peak. writeWav builds the whole file in memory through put16 and put32, then writes it in
// one go.
std::vector<std::int16_t> toPcm(std::vector<double> mix, double targetPeak, bool removeDc)
{
    if (removeDc && !mix.empty()) {
        double sum = 0.0;
        for (double v : mix)
            sum += v;
        const double mean = sum / static_cast<double>(mix.size());
        for (double& v : mix)
            v -= mean;
    }
    double peak = 0.0;
    for (double v : mix)
        peak = std::fabs(v) > peak ? std::fabs(v) : peak;
    // A silent or empty mix has peak 0; scale 0 avoids the division and yields zeros.
    const double scale = peak > 0.0 ? targetPeak * 32767.0 / peak : 0.0;

    std::vector<std::int16_t> out;
    out.reserve(mix.size());
    for (double v : mix) {
        // With peak 0.5 and targetPeak 0.9, a sample of 0.5 becomes 29490.
        double s = std::floor(v * scale + 0.5);
        s = s > 32767.0 ? 32767.0 : (s < -32767.0 ? -32767.0 : s);
        out.push_back(static_cast<std::int16_t>(s));
    }
    return out;
}

namespace {

void put16(std::string& b, std::uint32_t v)
{
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& b, std::uint32_t v)
{
    // Low half first, giving little-endian order whatever the host's own byte order.
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

} // namespace

void writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const std::uint32_t rate = static_cast<std::uint32_t>(sampleRate);
    std::string b;
    b.reserve(44 + dataBytes);
    b += "RIFF";
    // Counts everything after this field: 4 for "WAVE", 24 for the fmt chunk, 8 for the data
    // chunk's header, then the samples.
    put32(b, 36 + dataBytes);
    b += "WAVE";
    b += "fmt ";
    put32(b, 16);       // chunk size
    put16(b, 1);        // PCM
    put16(b, 1);        // channels
    put32(b, rate);     // sample rate
    put32(b, rate * 2); // byte rate
    put16(b, 2);        // block align
    put16(b, 16);       // bits per sample
    b += "data";
    put32(b, dataBytes);
    for (std::int16_t s : samples)
        put16(b, static_cast<std::uint16_t>(s));

    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
    // A failed open also leaves the stream in a failed state, so it ends up here too.
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

} // namespace synth
