// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A 64-bit off_t, before any header: libmpg123's reader hooks and seeks
// then take the 64-bit offsets its _64 functions do, on Linux and on
// Windows, where off_t is otherwise 32 bits while the library's own are 64.
#define _FILE_OFFSET_BITS 64

#include "worker/decoders/Mp3Decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <mutex>

namespace resource {

namespace {

// libmpg123's reader hooks, handed to whatever SoundBytes the reader has.
mpg123_ssize_t readFrom(void* bytes, void* into, std::size_t count)
{
    return static_cast<mpg123_ssize_t>(static_cast<SoundBytes*>(bytes)->read(into, static_cast<std::int64_t>(count)));
}

off_t seekIn(void* bytes, off_t offset, int whence)
{
    return static_cast<off_t>(static_cast<SoundBytes*>(bytes)->seek(offset, whence));
}

class Mp3Reader : public SoundReader {
public:
    explicit Mp3Reader(std::unique_ptr<SoundBytes> bytes);
    ~Mp3Reader() override;
    Mp3Reader(const Mp3Reader&) = delete;
    Mp3Reader& operator=(const Mp3Reader&) = delete;

    std::size_t read(std::int16_t* samples, std::size_t count) override;
    void seek(std::uint64_t frame) override;
    std::string decodeError() const override { return failure; }

private:
    // Why libmpg123 stopped, in the reason's words.
    std::string why(int error) const;

    std::unique_ptr<SoundBytes> bytes;
    mpg123_handle* handle = nullptr;
    std::string failure;
};

Mp3Reader::Mp3Reader(std::unique_ptr<SoundBytes> from) : bytes(std::move(from))
{
    // A no-op since libmpg123 1.27, but for older ones, once.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) {
        refuse("MP3 sound: " + std::string(mpg123_plain_strerror(error)));
        return;
    }
    // Quiet, whatever the file; the exact length, where a Xing or LAME
    // header gives it; one stream, ended where its format changes.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    // 16-bit samples, at the file's own rate and channels.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_replace_reader_handle(handle, readFrom, seekIn, nullptr);
    if ((error = mpg123_open_handle(handle, bytes.get())) != MPG123_OK) {
        refuse(why(error));
        return;
    }
    long fileRate = 0;
    int fileChannels = 0;
    int encoding = 0;
    if ((error = mpg123_getformat(handle, &fileRate, &fileChannels, &encoding)) != MPG123_OK) {
        refuse(why(error));
        return;
    }
    rate = static_cast<unsigned>(fileRate);
    channels = static_cast<unsigned>(fileChannels);
}

Mp3Reader::~Mp3Reader()
{
    if (handle != nullptr) {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
}

std::string Mp3Reader::why(int error) const
{
    // The end of the file before any frame, or a stream libmpg123 could
    // not find a frame in within its resync limit.
    if (error == MPG123_DONE || error == MPG123_NEED_MORE || mpg123_errcode(handle) == MPG123_RESYNC_FAIL)
        return "MP3 sound: no MPEG audio frame found in it";
    return "MP3 sound: " + std::string(mpg123_strerror(handle));
}

std::size_t Mp3Reader::read(std::int16_t* samples, std::size_t count)
{
    if (!reason.empty() || !failure.empty())
        return 0;
    const std::size_t frameBytes = channels * sizeof(std::int16_t);
    auto* into = reinterpret_cast<unsigned char*>(samples);
    const std::size_t wanted = count * frameBytes;
    std::size_t done = 0;
    while (done < wanted) {
        std::size_t got = 0;
        const int error = mpg123_read(handle, into + done, wanted - done, &got);
        done += got;
        if (error == MPG123_OK)
            continue;
        // Told once, at the first frame, and again only where the stream
        // changes: a frame of another rate or channels ends it.
        if (error == MPG123_NEW_FORMAT) {
            long nowRate = 0;
            int nowChannels = 0;
            int encoding = 0;
            mpg123_getformat(handle, &nowRate, &nowChannels, &encoding);
            if (nowRate == static_cast<long>(rate) && nowChannels == static_cast<int>(channels))
                continue;
        } else if (error != MPG123_DONE) {
            failure = why(error);
        }
        break;
    }
    return done / frameBytes;
}

void Mp3Reader::seek(std::uint64_t frame)
{
    if (reason.empty() && failure.empty())
        mpg123_seek(handle, static_cast<off_t>(frame), SEEK_SET);
}

} // namespace

std::unique_ptr<SoundReader> openMp3(std::unique_ptr<SoundBytes> bytes)
{
    return std::make_unique<Mp3Reader>(std::move(bytes));
}

} // namespace resource
