// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SoundDecoder.h"

#include "IdleThread.h"
#include "ResourceLimits.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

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

// Frames decoded at a time, into doubles, before they become samples.
constexpr std::size_t framesAtATime = 4096;

} // namespace

// What the opening thread hands over, under its lock. The thread owns the
// bytes with the reader, so that a thread the reader gave up on reads
// from memory still there, and closes the file itself if it ever opens.
struct SoundOpening {
    explicit SoundOpening(std::unique_ptr<SoundBytes> bytes) : bytes(std::move(bytes)) {}

    void open()
    {
        SF_VIRTUAL_IO io{sizeOf, seekIn, readFrom, nullptr, tellIn};
        SF_INFO opened{};
        SNDFILE* const sound = sf_open_virtual(&io, SFM_READ, &opened, bytes.get());
        // libsndfile keeps the reason a file does not open for the whole
        // process, until the next open fails: sounds open one at a time,
        // but for one given up on.
        const std::string why = sound == nullptr ? oneLine(sf_strerror(nullptr)) : "";
        const std::lock_guard<std::mutex> lock(guard);
        if (abandoned) {
            if (sound != nullptr)
                sf_close(sound);
            return;
        }
        file = sound;
        info = opened;
        failure = why;
        done = true;
        finished.notify_one();
    }

    const std::unique_ptr<SoundBytes> bytes;
    std::mutex guard;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::string failure;
};

std::int64_t MemoryBytes::size()
{
    return static_cast<std::int64_t>(bytes.size());
}

std::int64_t MemoryBytes::seek(std::int64_t offset, int whence)
{
    const std::int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : size();
    if (offset < -from)
        return -1;
    position = from + offset;
    return position;
}

std::int64_t MemoryBytes::read(void* into, std::int64_t count)
{
    const std::int64_t available = std::max<std::int64_t>(0, size() - position);
    const std::int64_t taken = std::clamp<std::int64_t>(count, 0, available);
    if (taken > 0)
        std::memcpy(into, bytes.data() + position, static_cast<std::size_t>(taken));
    position += taken;
    return taken;
}

std::int64_t MemoryBytes::tell()
{
    return position;
}

std::int64_t StreamBytes::size()
{
    const std::istream::pos_type here = in->tellg();
    in->seekg(0, std::ios::end);
    const std::istream::pos_type end = in->tellg();
    in->seekg(here);
    return static_cast<std::int64_t>(end);
}

std::int64_t StreamBytes::seek(std::int64_t offset, int whence)
{
    const std::ios::seekdir from = whence == SEEK_SET   ? std::ios::beg
                                   : whence == SEEK_CUR ? std::ios::cur
                                                        : std::ios::end;
    in->seekg(offset, from);
    return tell();
}

std::int64_t StreamBytes::read(void* into, std::int64_t count)
{
    in->read(static_cast<char*>(into), count);
    const std::int64_t taken = in->gcount();
    // Reading up to the end leaves the stream failed; libsndfile seeks on.
    in->clear();
    return taken;
}

std::int64_t StreamBytes::tell()
{
    return static_cast<std::int64_t>(in->tellg());
}

SoundReader::SoundReader(std::unique_ptr<SoundBytes> bytes) : opening(std::make_shared<SoundOpening>(std::move(bytes)))
{
    std::thread opener(&SoundOpening::open, opening);
    std::unique_lock<std::mutex> lock(opening->guard);
    if (!opening->finished.wait_for(lock, longestSoundOpen, [this] { return opening->done; })) {
        // It cannot be stopped: it spins on, alone, until the game ends.
        opening->abandoned = true;
        leaveToIdleTime(opener);
        opener.detach();
        reason = "libsndfile did not open it within " + std::to_string(longestSoundOpen.count()) + " ms";
        return;
    }
    lock.unlock();
    opener.join();
    file = opening->file;
    if (file == nullptr) {
        reason = opening->failure;
        return;
    }
    const SF_INFO& info = opening->info;
    channels = static_cast<unsigned>(std::max(info.channels, 0));
    rate = static_cast<unsigned>(std::max(info.samplerate, 0));
    frames = static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0));
    reason = soundFormatRefusal(channels, rate);
    // libsndfile's word for a stream whose end it could not find, such as
    // an Ogg file cut short or a FLAC file that leaves its length blank.
    if (reason.empty() && info.frames == SF_COUNT_MAX)
        reason = "sound does not tell how long it is";
    if (reason.empty())
        reason = soundSizeRefusal(frames, channels, static_cast<std::uintmax_t>(opening->bytes->size()));
    if (!reason.empty())
        return;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    truncates = encoding == SF_FORMAT_PCM_24 || encoding == SF_FORMAT_PCM_32;
    decoded.resize(framesAtATime * channels);
}

SoundReader::~SoundReader()
{
    if (file != nullptr)
        sf_close(file);
}

std::size_t SoundReader::read(std::int16_t* samples, std::size_t count)
{
    if (!reason.empty())
        return 0;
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

void SoundReader::seek(std::uint64_t frame)
{
    if (reason.empty())
        sf_seek(file, static_cast<sf_count_t>(frame), SEEK_SET);
}

std::string SoundReader::decodeError() const
{
    if (file == nullptr || sf_error(file) == SF_ERR_NO_ERROR)
        return "";
    return oneLine(sf_strerror(file));
}

DecodedSound decodeSound(std::vector<unsigned char> file)
{
    const std::uintmax_t fileSize = file.size();
    SoundReader reader(std::make_unique<MemoryBytes>(std::move(file)));
    DecodedSound sound;
    sound.refusal = reader.refusal();
    if (!sound.refusal.empty())
        return sound;
    const std::size_t channels = reader.channelCount();
    const auto claimed = static_cast<std::size_t>(reader.frameCount());
    // Grown as the data decodes, so a claim beyond what the file holds
    // costs no more than what it holds.
    for (std::size_t frames = 0; frames < claimed;) {
        const std::size_t wanted = std::min(claimed - frames, framesAtATime);
        sound.samples.resize((frames + wanted) * channels);
        const std::size_t got = reader.read(sound.samples.data() + frames * channels, wanted);
        frames += got;
        sound.samples.resize(frames * channels);
        if (got < wanted)
            break;
    }
    sound.refusal = reader.decodeError();
    // The data may end sooner than the header said, even at once.
    if (sound.refusal.empty())
        sound.refusal = soundSizeRefusal(sound.samples.size() / channels, reader.channelCount(), fileSize);
    if (!sound.refusal.empty()) {
        sound.samples.clear();
        return sound;
    }
    sound.channelCount = reader.channelCount();
    sound.sampleRate = reader.sampleRate();
    return sound;
}

} // namespace resource
