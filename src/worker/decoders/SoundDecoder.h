// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "worker/decoders/ByteView.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Sounds and music, decoded into the 16-bit samples SFML plays: WAV, W64,
// RF64, AIFF, AU, CAF, FLAC, Ogg Vorbis and Opus by libsndfile, MP3 by
// libmpg123. Which decoder a file calls for is told by its first bytes.
namespace resource {

// The frames a decoder decodes at a time: into a sound effect's samples
// as they grow, and within a decoder on its way to 16-bit samples.
constexpr std::size_t framesAtATime = 4096;

// Where a decoder reads a sound's bytes from.
class SoundBytes {
public:
    virtual ~SoundBytes() = default;
    virtual std::int64_t size() = 0;
    // `whence` as fseek's: SEEK_SET, SEEK_CUR or SEEK_END. The new
    // position, or -1.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
    // The bytes read, fewer only at the end.
    virtual std::int64_t read(void* into, std::int64_t count) = 0;
    virtual std::int64_t tell() = 0;
};

// A whole file held in memory: its own, or memory that outlives it.
class MemoryBytes : public SoundBytes {
public:
    explicit MemoryBytes(std::vector<unsigned char> bytes)
        : owned(std::move(bytes)), start(owned.data()), length(static_cast<std::int64_t>(owned.size()))
    {
    }
    MemoryBytes(const unsigned char* start, std::uint64_t length)
        : start(start), length(static_cast<std::int64_t>(length))
    {
    }

    std::int64_t size() override;
    std::int64_t seek(std::int64_t offset, int whence) override;
    std::int64_t read(void* into, std::int64_t count) override;
    std::int64_t tell() override;

private:
    std::vector<unsigned char> owned;
    const unsigned char* start;
    std::int64_t length;
    std::int64_t position = 0;
};

// A file read as it plays; any std::istream opened in binary mode.
class StreamBytes : public SoundBytes {
public:
    explicit StreamBytes(std::unique_ptr<std::istream> in) : in(std::move(in)) {}

    std::int64_t size() override;
    std::int64_t seek(std::int64_t offset, int whence) override;
    std::int64_t read(void* into, std::int64_t count) override;
    std::int64_t tell() override;

private:
    std::unique_ptr<std::istream> in;
};

// A sound opened by its decoder. What its header reports, channels, rate
// and length, is checked against the game's limits before a single sample
// is decoded.
class SoundReader {
public:
    virtual ~SoundReader() = default;

    // Why the sound must not be played, in one line, or the empty string.
    // A refused reader reads nothing.
    const std::string& refusal() const { return reason; }
    unsigned channelCount() const { return channels; }
    unsigned sampleRate() const { return rate; }
    // As the file claims it, when it does; the data may end sooner.
    std::optional<std::uint64_t> frameCount() const { return frames; }

    // Decodes up to `count` frames into `samples`, interleaved: the frames
    // decoded, fewer only where the sound ends or its data is damaged.
    virtual std::size_t read(std::int16_t* samples, std::size_t count) = 0;
    virtual void seek(std::uint64_t frame) = 0;
    // What the decoder found wrong while decoding, or the empty string.
    virtual std::string decodeError() const = 0;

    // Sets the reason once: the first one found is the one told.
    void refuse(std::string why)
    {
        if (reason.empty())
            reason = std::move(why);
    }

protected:
    std::string reason;
    unsigned channels = 0;
    unsigned rate = 0;
    std::optional<std::uint64_t> frames;
};

// Opens a sound with the decoder its bytes call for, checked against the
// limits: always a reader, refused where it cannot be played.
std::unique_ptr<SoundReader> openSound(std::unique_ptr<SoundBytes> bytes);

// Where a sound effect's samples go once its header has passed the limits,
// before one is decoded: by default the sound's own vector; a decoder
// worker gives the room it shares with the game, once the game has granted
// it.
class SampleRoom {
public:
    virtual ~SampleRoom() = default;
    // Room for `frames` frames of `channels` 16-bit samples at `rate`, or
    // nullptr: the sound is refused. No frames: the header tells no length,
    // and the room is that of the longest effect.
    virtual std::int16_t* take(unsigned channels, unsigned rate, std::uint64_t frames) = 0;
};

struct DecodedSound {
    // Empty where the samples went to a room of the caller's.
    std::vector<std::int16_t> samples;
    std::uint64_t frames = 0;
    unsigned channelCount = 0;
    unsigned sampleRate = 0;
    // Why the file gives no sound, or the empty string.
    std::string refusal;
};

// A sound effect's whole file, decoded whole, into `room` where one is
// given, which is taken before a sample is decoded.
DecodedSound decodeSound(std::unique_ptr<SoundBytes> file, SampleRoom* room = nullptr);
DecodedSound decodeSound(ByteView file, SampleRoom* room = nullptr);

} // namespace resource
