// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/MusicStream.h"

#include "game/DecoderPool.h"
#include "game/ResourceFile.h"
#include "shared/ResourceLimits.h"

#include <iostream>

using decoding::Task;

MusicStream::MusicStream() : decoder(DecoderPool::program())
{
    decoder.start();
}

MusicStream::~MusicStream()
{
    // The stream's thread may be waiting for the worker: killed, it waits
    // no more, and the base class's stop finds nothing left to wait for.
    ending = true;
    decoder.interrupt();
    stop();
}

std::string MusicStream::open(const std::filesystem::path& track)
{
    if (std::string reason = resource::notRegularFile(track).reason; !reason.empty())
        return reason;
    // The worker maps the file, and keeps it mapped while the track plays:
    // its pages are the system's file cache, not a copy of either side's.
    const OpenedFile file(track);
    if (!file.error().empty())
        return file.error();
    decoding::Request request;
    request.task = Task::OpenTrack;
    DecoderClient::Result opened =
        decoder.run(request, file, decoding::deadlineOf(Task::OpenTrack), decoding::lateReason(Task::OpenTrack));
    if (!opened.refusal.empty())
        return opened.refusal;
    room = std::move(opened.room);
    channels = opened.answer.channels;
    rate = opened.answer.sampleRate;
    initialize(channels, rate);
    return "";
}

bool MusicStream::asked(const decoding::Request& request, decoding::Answer& answer)
{
    if (stopped)
        return false;
    DecoderClient::Result result =
        decoder.ask(request, decoding::deadlineOf(request.task), decoding::lateReason(request.task));
    if (result.refusal.empty())
        result.refusal = overShare();
    if (result.refusal.empty()) {
        answer = result.answer;
        return true;
    }
    stopped = true;
    if (!ending)
        std::cerr << "korvandi: the music stopped: " << result.refusal << std::endl;
    return false;
}

std::string MusicStream::overShare()
{
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds used = decoder.cpuTime();
    // The first window starts with the first chunk: the worker's start and
    // the track's opening are not what it takes as it plays.
    if (shareSince == std::chrono::steady_clock::time_point()) {
        shareSince = now;
        cpuSince = used;
    }
    if (now - shareSince < resource::trackShareWindow)
        return "";
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(now - shareSince);
    const bool over = (used - cpuSince) * 100 > wall * resource::mostTrackCorePercent;
    shareSince = now;
    cpuSince = used;
    if (!over)
        return "";
    decoder.stop();
    return "its decoder took more than " + std::to_string(resource::mostTrackCorePercent) + " % of a core";
}

bool MusicStream::onGetData(Chunk& data)
{
    decoding::Request request;
    request.task = Task::TrackChunk;
    request.frames = rate;
    decoding::Answer answer;
    if (!asked(request, answer))
        return false;
    data.samples = reinterpret_cast<const sf::Int16*>(room.data());
    data.sampleCount = static_cast<std::size_t>(answer.frames * channels);
    // A short chunk is the end of the track: SoundStream then seeks back
    // to the start when it loops, or stops.
    return answer.frames == rate;
}

void MusicStream::onSeek(sf::Time offset)
{
    // SoundStream::stop seeks to the start, opened or not, and so does
    // the way out.
    if (rate == 0 || ending)
        return;
    decoding::Request request;
    request.task = Task::SeekTrack;
    request.seekFrame = static_cast<std::uint64_t>(offset.asMicroseconds()) * rate / 1000000;
    decoding::Answer answer;
    asked(request, answer);
}
