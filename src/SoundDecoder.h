// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// libsndfile's SNDFILE, which only SoundDecoder.cpp sees whole.
struct sf_private_tag;

// Sounds and music decoded by libsndfile: WAV of any PCM or float kind,
// FLAC, Ogg Vorbis, Opus, MP3 and the rest it reads, into the 16-bit
// samples SFML plays.
namespace resource {

// Where libsndfile reads a sound's bytes from, as its virtual I/O asks.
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

// A whole file held in memory.
class MemoryBytes : public SoundBytes {
public:
    explicit MemoryBytes(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    std::int64_t size() override;
    std::int64_t seek(std::int64_t offset, int whence) override;
    std::int64_t read(void* into, std::int64_t count) override;
    std::int64_t tell() override;

private:
    std::vector<unsigned char> bytes;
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

// A sound being opened by libsndfile, on a thread of its own.
struct SoundOpening;

// A sound opened by libsndfile. What its header read reports, channels,
// rate and length, is checked against the game's limits before a single
// sample is decoded. A header not read within longestSoundOpen refuses
// the sound.
class SoundReader {
public:
    explicit SoundReader(std::unique_ptr<SoundBytes> bytes);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // Why the sound must not be played, in one line, or the empty string.
    // A refused reader reads nothing.
    const std::string& refusal() const { return reason; }
    unsigned channelCount() const { return channels; }
    unsigned sampleRate() const { return rate; }
    // As the file claims it; the data may end sooner.
    std::uint64_t frameCount() const { return frames; }

    // Decodes up to `count` frames into `samples`, interleaved: the frames
    // decoded, fewer only where the sound ends or its data is damaged.
    std::size_t read(std::int16_t* samples, std::size_t count);
    void seek(std::uint64_t frame);
    // What libsndfile found wrong while decoding, or the empty string.
    std::string decodeError() const;

private:
    // Holds the bytes the file reads from; the opening thread keeps it
    // too, and keeps it alone once the reader has given up waiting.
    std::shared_ptr<SoundOpening> opening;
    sf_private_tag* file = nullptr;
    std::string reason;
    unsigned channels = 0;
    unsigned rate = 0;
    std::uint64_t frames = 0;
    // 24- and 32-bit PCM loses its low bits, as SFML's own readers shift
    // them off; a sample a codec computes is rounded to the nearest.
    bool truncates = false;
    std::vector<double> decoded;
};

struct DecodedSound {
    std::vector<std::int16_t> samples;
    unsigned channelCount = 0;
    unsigned sampleRate = 0;
    // Why the file gives no sound, or the empty string.
    std::string refusal;
};

// A sound effect's whole file, decoded whole.
DecodedSound decodeSound(std::vector<unsigned char> file);

} // namespace resource
