// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/decoders/SoundDecoder.h"

#include "shared/ResourceLimits.h"
#include "worker/decoders/Mp3Decoder.h"
#include "worker/decoders/SndfileDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace resource {

namespace {

const char* const formatsRead = "the game reads WAV, W64, RF64, AIFF, AU, CAF, FLAC, Ogg Vorbis, Opus and MP3 sounds";

using namespace std::string_view_literals;

// The first bytes of a format, '?' standing for any byte.
struct Signature {
    std::string_view bytes;
    const char* format;
};

// The containers libsndfile is chosen for, as its own guess of a file's
// type (libsndfile 1.2.0's guess_file_type) tells them. Only these reach
// it: any file it cannot place it hands to libmpg123, which it cannot keep
// quiet.
const Signature sndfileContainers[] = {
    {"RIFF????WAVE"sv, "WAV"},  {"RIFX????WAVE"sv, "WAV"},
    {"RF64????WAVE"sv, "RF64"}, {"riff\x2E\x91\xCF\x11"sv, "W64"},
    {"FORM????AIFF"sv, "AIFF"}, {"FORM????AIFC"sv, "AIFF"},
    {".snd"sv, "AU"},           {"dns."sv, "AU"},
    {"caff????desc"sv, "CAF"},  {"fLaC"sv, "FLAC"},
    {"OggS"sv, "Ogg"},
};

// Formats a player may drop in that the game does not read.
const Signature others[] = {
    {"BW64????WAVE"sv, "BW64"},
    {"????ftyp"sv, "MPEG-4 (M4A, AAC)"},
    {"\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, "WMA"},
    {"MThd"sv, "MIDI"},
    {"wvpk"sv, "WavPack"},
    {"MAC "sv, "Monkey's Audio"},
    {"TTA1"sv, "TTA"},
};

// libsndfile reads the first 12 bytes to tell a container.
constexpr std::size_t shortestHeader = 12;

// The bytes at `offset`, up to `count`.
std::string bytesAt(SoundBytes& bytes, std::int64_t offset, std::size_t count)
{
    std::string read(count, '\0');
    if (bytes.seek(offset, SEEK_SET) != offset)
        return "";
    read.resize(static_cast<std::size_t>(std::max<std::int64_t>(bytes.read(read.data(), count), 0)));
    return read;
}

bool startsWith(const std::string& bytes, std::string_view signature)
{
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin(),
                      [](char expected, char byte) { return expected == '?' || expected == byte; });
}

const char* formatOf(const std::string& head, const Signature* begin, const Signature* end)
{
    const Signature* found =
        std::find_if(begin, end, [&](const Signature& signature) { return startsWith(head, signature.bytes); });
    return found == end ? nullptr : found->format;
}

// An ID3v2 tag's length: its 10-byte header and the 28 bits of size
// after it, 7 to a byte.
std::int64_t id3Length(const std::string& head)
{
    std::int64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char>(head[i]) & 0x7F);
    return size + 10;
}

// An MPEG audio frame's sync, 11 bits set; ADTS, which AAC streams come
// in, has the same sync and, where MPEG audio names its layer, 0.
bool frameSyncAt(const std::string& head)
{
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
           (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
}

bool layerNamed(const std::string& head)
{
    return (static_cast<unsigned char>(head[1]) & 0x06) != 0;
}

// libsndfile reads a WAV file whose format chunk says MPEG layer III
// through libmpg123, which then prints a line for every damaged frame.
// The chunks are not walked: the whole file is searched, and any `fmt `
// marker followed by a size and the tag 0x0055, in either byte order
// (RIFF's or RIFX's), counts wherever it lies: behind a first format chunk
// of another tag, or inside another chunk's data. So samples that happen to
// spell those ten bytes refuse a PCM file too. A 2 MB track is looked
// through in about a millisecond.
bool holdsMp3Format(SoundBytes& bytes)
{
    // The marker, the chunk's size, the tag.
    constexpr std::size_t tagEnd = 10;
    std::vector<char> window((1 << 16) + tagEnd);
    std::size_t kept = 0;
    bytes.seek(0, SEEK_SET);
    for (std::int64_t got;
         (got = bytes.read(window.data() + kept, static_cast<std::int64_t>(window.size() - kept))) > 0;) {
        const std::string_view read(window.data(), kept + static_cast<std::size_t>(got));
        for (std::size_t at = read.find("fmt "); at != std::string_view::npos && at + tagEnd <= read.size();
             at = read.find("fmt ", at + 1)) {
            if (read.substr(at + 8, 2) == "\x55\0"sv || read.substr(at + 8, 2) == "\0\x55"sv)
                return true;
        }
        // A chunk cut at the end of the window is found whole in the next.
        kept = std::min(read.size(), tagEnd - 1);
        std::memmove(window.data(), read.data() + read.size() - kept, kept);
    }
    return false;
}

// The decoder a file calls for, or why it has none.
struct Pick {
    enum class Decoder { Sndfile, Mp3, None } decoder = Decoder::None;
    // The container's name, or the reason.
    std::string says;
};

Pick pickDecoder(SoundBytes& bytes)
{
    const std::int64_t size = bytes.size();
    if (size == 0)
        return {Pick::Decoder::None, std::string("empty file; ") + formatsRead};
    // libsndfile passes over ID3v2 tags ahead of its containers, and
    // libmpg123 over those ahead of an MP3's frames.
    std::int64_t start = 0;
    std::string head = bytesAt(bytes, 0, shortestHeader);
    while (startsWith(head, "ID3") && head.size() >= 10 && start + id3Length(head) < size) {
        start += id3Length(head);
        head = bytesAt(bytes, start, shortestHeader);
    }
    const bool tagged = start > 0;
    if (const char* container = formatOf(head, std::begin(sndfileContainers), std::end(sndfileContainers))) {
        if (head.size() < shortestHeader)
            return {Pick::Decoder::None, std::string(container) + " sound cut off in its header"};
        if (std::strcmp(container, "WAV") == 0 && holdsMp3Format(bytes))
            return {Pick::Decoder::None, "WAV sound holding MP3 audio; the game reads MP3 only as an MP3 file"};
        return {Pick::Decoder::Sndfile, container};
    }
    if (tagged || startsWith(head, "ID3") || (frameSyncAt(head) && layerNamed(head)))
        return {Pick::Decoder::Mp3, ""};
    if (frameSyncAt(head))
        return {Pick::Decoder::None, std::string("AAC sound; ") + formatsRead};
    if (const char* other = formatOf(head, std::begin(others), std::end(others)))
        return {Pick::Decoder::None, std::string(other) + " sound; " + formatsRead};
    return {Pick::Decoder::None, std::string("unknown format; ") + formatsRead};
}

// A file no decoder is picked for.
class RefusedSound : public SoundReader {
public:
    explicit RefusedSound(std::string why) { refuse(std::move(why)); }

    std::size_t read(std::int16_t*, std::size_t) override { return 0; }
    void seek(std::uint64_t) override {}
    std::string decodeError() const override { return ""; }
};

std::unique_ptr<SoundReader> openPicked(std::unique_ptr<SoundBytes> bytes)
{
    const Pick pick = pickDecoder(*bytes);
    bytes->seek(0, SEEK_SET);
    switch (pick.decoder) {
    case Pick::Decoder::Sndfile:
        return openWithSndfile(std::move(bytes), pick.says);
    case Pick::Decoder::Mp3:
        return openMp3(std::move(bytes));
    case Pick::Decoder::None:
        break;
    }
    return std::make_unique<RefusedSound>(pick.says);
}

} // namespace

std::int64_t MemoryBytes::size()
{
    return length;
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
        std::memcpy(into, start + position, static_cast<std::size_t>(taken));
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
    // Reading up to the end leaves the stream failed; the decoders seek on.
    in->clear();
    return taken;
}

std::int64_t StreamBytes::tell()
{
    return static_cast<std::int64_t>(in->tellg());
}

std::unique_ptr<SoundReader> openSound(std::unique_ptr<SoundBytes> bytes)
{
    const auto fileSize = static_cast<std::uintmax_t>(std::max<std::int64_t>(bytes->size(), 0));
    std::unique_ptr<SoundReader> reader = openPicked(std::move(bytes));
    if (reader->refusal().empty())
        reader->refuse(soundFormatRefusal(reader->channelCount(), reader->sampleRate()));
    if (reader->refusal().empty() && reader->frameCount())
        reader->refuse(soundSizeRefusal(*reader->frameCount(), reader->channelCount(), fileSize));
    return reader;
}

DecodedSound decodeSound(ByteView file, SampleRoom* room)
{
    return decodeSound(std::make_unique<MemoryBytes>(file.data(), file.size()), room);
}

DecodedSound decodeSound(std::unique_ptr<SoundBytes> file, SampleRoom* room)
{
    const auto fileSize = static_cast<std::uintmax_t>(std::max<std::int64_t>(file->size(), 0));
    const std::unique_ptr<SoundReader> reader = openSound(std::move(file));
    DecodedSound sound;
    sound.refusal = reader->refusal();
    const unsigned channels = reader->channelCount();
    if (sound.refusal.empty() && reader->frameCount())
        sound.refusal = soundEffectRefusal(*reader->frameCount(), channels);
    if (!sound.refusal.empty())
        return sound;
    // The room is asked for before a sample is decoded, so that the game
    // can refuse it on the header's word alone; the data may end sooner.
    const std::uint64_t most =
        reader->frameCount() ? *reader->frameCount() : mostSoundEffectBytes / sizeof(std::int16_t) / channels;
    std::int16_t* samples = nullptr;
    if (room != nullptr) {
        samples = room->take(channels, reader->sampleRate(), reader->frameCount().value_or(0));
    } else {
        sound.samples.resize(static_cast<std::size_t>(most) * channels);
        samples = sound.samples.data();
    }
    if (samples == nullptr) {
        sound.refusal = "no room for its samples";
        return sound;
    }
    std::uint64_t frames = 0;
    for (std::size_t got = framesAtATime; got == framesAtATime && frames < most; frames += got)
        got = reader->read(samples + frames * channels,
                           static_cast<std::size_t>(std::min<std::uint64_t>(framesAtATime, most - frames)));
    // A sound that told no length and filled the room of the longest
    // effect is longer than one may be if it goes on.
    std::int16_t beyond[mostChannels];
    if (!reader->frameCount() && frames == most && reader->read(beyond, 1) > 0)
        sound.refusal = soundEffectRefusal(most + 1, channels);
    if (sound.refusal.empty())
        sound.refusal = reader->decodeError();
    if (sound.refusal.empty())
        sound.refusal = soundSizeRefusal(frames, channels, fileSize);
    if (!sound.refusal.empty() || room == nullptr) {
        sound.samples.resize(sound.refusal.empty() ? static_cast<std::size_t>(frames) * channels : 0);
        sound.samples.shrink_to_fit();
    }
    if (!sound.refusal.empty())
        return sound;
    sound.frames = frames;
    sound.channelCount = channels;
    sound.sampleRate = reader->sampleRate();
    return sound;
}

} // namespace resource
