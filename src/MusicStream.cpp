// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MusicStream.h"

#include "ResourceFile.h"

#include <fstream>

MusicStream::~MusicStream()
{
    // The stream's thread reads through the members below; the base
    // class would only stop it after they are gone.
    stop();
}

std::string MusicStream::open(const std::filesystem::path& track)
{
    if (std::string reason = resource::notRegularFile(track).reason; !reason.empty())
        return reason;
    auto file = std::make_unique<std::ifstream>();
    if (std::string reason = resource::openForReading(*file, track); !reason.empty())
        return reason;
    reader = resource::openSound(std::make_unique<resource::StreamBytes>(std::move(file)));
    if (!reader->refusal().empty())
        return reader->refusal();
    chunk.resize(std::size_t{reader->sampleRate()} * reader->channelCount());
    initialize(reader->channelCount(), reader->sampleRate());
    return "";
}

bool MusicStream::onGetData(Chunk& data)
{
    const std::size_t wanted = chunk.size() / reader->channelCount();
    const std::size_t got = reader->read(chunk.data(), wanted);
    data.samples = chunk.data();
    data.sampleCount = got * reader->channelCount();
    // A short read is the end of the track: SoundStream then seeks back to
    // the start when it loops, or stops.
    return got == wanted;
}

void MusicStream::onSeek(sf::Time offset)
{
    // SoundStream::stop seeks to the start, opened or not.
    if (reader)
        reader->seek(static_cast<std::uint64_t>(offset.asMicroseconds()) * reader->sampleRate() / 1000000);
}
