// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/decoders/SndfileDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace resource {

namespace {

// libsndfile's virtual I/O, handed to whatever SoundBytes the reader has.
SoundBytes& of(void* bytes)
{
    return *static_cast<SoundBytes*>(bytes);
}

sf_count_t sizeOf(void* bytes)
{
    return of(bytes).size();
}

sf_count_t seekIn(sf_count_t offset, int whence, void* bytes)
{
    return of(bytes).seek(offset, whence);
}

sf_count_t readFrom(void* into, sf_count_t count, void* bytes)
{
    return of(bytes).read(into, count);
}

sf_count_t tellIn(void* bytes)
{
    return of(bytes).tell();
}

// Some of libsndfile's messages end in a line break.
std::string oneLine(const char* text)
{
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// Decoded as doubles, which hold every integer sample exactly: the 16-bit
// value is then SFML's own for PCM and FLAC, and a float sample, which may
// lie anywhere (NaN too), is clipped to full scale.
std::int16_t toSample(double value, bool truncates)
{
    const double scaled = value * 32768.0;
    const double whole = truncates ? std::floor(scaled) : std::nearbyint(scaled);
    if (std::isnan(whole))
        return 0;
    return static_cast<std::int16_t>(std::clamp(whole, -32768.0, 32767.0));
}

class SndfileReader : public SoundReader {
public:
    SndfileReader(std::unique_ptr<SoundBytes> bytes, const std::string& container);
    ~SndfileReader() override;
    SndfileReader(const SndfileReader&) = delete;
    SndfileReader& operator=(const SndfileReader&) = delete;

    std::size_t read(std::int16_t* samples, std::size_t count) override;
    void seek(std::uint64_t frame) override;
    std::string decodeError() const override;

private:
    // What the file reads from, for as long as it is open.
    std::unique_ptr<SoundBytes> bytes;
    SNDFILE* file = nullptr;
    // "FLAC sound: ", ahead of what libsndfile says.
    std::string what;
    // 24- and 32-bit PCM loses its low bits, as SFML's own readers shift
    // them off; a sample a codec computes is rounded to the nearest.
    bool truncates = false;
    std::vector<double> decoded;
};

SndfileReader::SndfileReader(std::unique_ptr<SoundBytes> from, const std::string& container)
    : bytes(std::move(from)), what(container + " sound: ")
{
    SF_VIRTUAL_IO io{sizeOf, seekIn, readFrom, nullptr, tellIn};
    SF_INFO info{};
    file = sf_open_virtual(&io, SFM_READ, &info, bytes.get());
    if (file == nullptr) {
        // libsndfile keeps the code of the last open that failed for the
        // whole process; a worker opens one sound at a time.
        refuse(what + oneLine(sf_error_number(sf_error(nullptr))));
        return;
    }
    channels = static_cast<unsigned>(std::max(info.channels, 0));
    rate = static_cast<unsigned>(std::max(info.samplerate, 0));
    // libsndfile's word for a stream that does not tell its end, such as a
    // FLAC file written to a pipe, which leaves its length blank.
    if (info.frames != SF_COUNT_MAX)
        frames = static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0));
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    truncates = encoding == SF_FORMAT_PCM_24 || encoding == SF_FORMAT_PCM_32;
}

SndfileReader::~SndfileReader()
{
    if (file != nullptr)
        sf_close(file);
}

std::size_t SndfileReader::read(std::int16_t* samples, std::size_t count)
{
    if (!reason.empty())
        return 0;
    // Decoded into doubles, a stretch at a time, before they become samples.
    decoded.resize(framesAtATime * channels);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t wanted = std::min(count - done, framesAtATime);
        const sf_count_t got = sf_readf_double(file, decoded.data(), static_cast<sf_count_t>(wanted));
        if (got <= 0)
            break;
        const std::size_t values = static_cast<std::size_t>(got) * channels;
        std::transform(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(values),
                       samples + done * channels, [this](double value) { return toSample(value, truncates); });
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < wanted)
            break;
    }
    return done;
}

void SndfileReader::seek(std::uint64_t frame)
{
    if (reason.empty())
        sf_seek(file, static_cast<sf_count_t>(frame), SEEK_SET);
}

std::string SndfileReader::decodeError() const
{
    if (file == nullptr || sf_error(file) == SF_ERR_NO_ERROR)
        return "";
    return what + oneLine(sf_strerror(file));
}

} // namespace

std::unique_ptr<SoundReader> openWithSndfile(std::unique_ptr<SoundBytes> bytes, const std::string& container)
{
    return std::make_unique<SndfileReader>(std::move(bytes), container);
}

} // namespace resource
