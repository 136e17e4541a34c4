// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/DecoderService.h"

#include "shared/ResourceLimits.h"
#include "worker/decoders/FontCheck.h"
#include "worker/decoders/ImageDecoder.h"

#include <algorithm>
#include <cstring>

using decoding::Answer;
using decoding::Request;
using decoding::Task;

namespace {

// The worker copies `reasonBytes` bytes out of `reason` when it sends the answer, so the text is
// cut to its limit first and counted afterwards.
Answer refusal(const std::string& why, std::string& reason)
{
    Answer answer;
    reason = why.substr(0, resource::mostReasonBytes);
    if (reason.empty())
        reason = "refused without a reason";
    answer.says = decoding::Says::Refused;
    answer.reasonBytes = static_cast<std::uint32_t>(reason.size());
    return answer;
}

// The file's bytes, as the decoders take them.
std::vector<unsigned char> fileOf(const Request& request, const std::vector<SharedRegion>& regions)
{
    // Callers check hasFile() first, as regions[0] is read here unchecked. The decoder gets a
    // copy, which later changes to the shared region don't reach.
    const unsigned char* start = regions[0].data();
    return std::vector<unsigned char>(start, start + request.fileBytes);
}

bool hasFile(const std::vector<SharedRegion>& regions)
{
    return !regions.empty() && !regions[0].empty();
}

// The pixels go straight into the room the game grants, made to the size
// the header told.
class GrantedPixelRoom : public resource::PixelRoom {
public:
    explicit GrantedPixelRoom(const DecoderService::Ask& ask) : ask(ask) {}

    std::uint8_t* take(unsigned width, unsigned height) override
    {
        // Only the size is filled in: the worker's callback sets the answer's kind and serial
        // before it sends it.
        Answer asking;
        asking.width = width;
        asking.height = height;
        room = ask(asking);
        const std::optional<std::uint64_t> bytes = resource::imageBytes(width, height);
        // Null if imageBytes() has no size for these sides, or if the room is smaller than that
        // size, as when the ask was refused.
        return bytes && *bytes <= room.size() ? room.data() : nullptr;
    }

private:
    const DecoderService::Ask& ask;
    // Held as a member so that the pointer take() returns stays usable after that call, while the
    // decoder writes its pixels.
    SharedRegion room;
};

} // namespace

Answer DecoderService::serve(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    switch (request.task) {
    case Task::Texture:
        return texture(request, regions, reason);
    case Task::Font:
        return font(request, regions, reason);
    case Task::Sound:
        return sound(request, regions, reason);
    case Task::OpenTrack:
        return openTrack(request, regions, reason);
    case Task::TrackChunk:
        return trackChunk(request, reason);
    case Task::SeekTrack:
        // A seek with no track open is not refused: it gets the same plain answer as one that
        // worked.
        if (track)
            track->seek(request.seekFrame);
        return Answer();
    }
    // Reached when the task's number, which comes from the other process as raw bytes, matches no
    // case.
    return refusal("the decoder knows no such request", reason);
}

Answer DecoderService::texture(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    if (!hasFile(regions))
        return refusal("no memory for the image", reason);
    GrantedPixelRoom room(ask);
    const resource::DecodedImage image = resource::decodeImage(fileOf(request, regions), &room);
    if (!image.refusal.empty())
        return refusal(image.refusal, reason);
    Answer answer;
    answer.width = image.width;
    answer.height = image.height;
    return answer;
}

Answer DecoderService::font(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    if (!hasFile(regions))
        return refusal("no memory for the font", reason);
    const resource::FontVerdict verdict = resource::checkFont(fileOf(request, regions));
    if (!verdict.refusal.empty())
        return refusal(verdict.refusal, reason);
    // The count is tested first, so that regions[1] is only read when it came. A table exactly as
    // large as the room still fits.
    if (regions.size() < 2 || verdict.table.size() > regions[1].size())
        return refusal("the font's glyphs take more than their room", reason);
    std::memcpy(regions[1].data(), verdict.table.data(), verdict.table.size());
    Answer answer;
    answer.fontBytes = verdict.freetypeBytes;
    answer.tableBytes = verdict.table.size();
    return answer;
}

Answer DecoderService::sound(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    if (!hasFile(regions))
        return refusal("no memory for the sound", reason);
    const resource::DecodedSound sound = resource::decodeSound(fileOf(request, regions));
    if (!sound.refusal.empty())
        return refusal(sound.refusal, reason);
    Answer answer;
    answer.channels = sound.channelCount;
    answer.sampleRate = sound.sampleRate;
    // Samples count every channel: 88200 of them in 2 channels make 44100 frames. A channel count
    // of 0 divides by 1 instead.
    answer.frames = sound.samples.size() / std::max(sound.channelCount, 1u);
    const std::size_t bytes = sound.samples.size() * sizeof(std::int16_t);
    // Asked only after decoding, when the size is known. The callback takes its own copy, so the
    // kind it sets doesn't reach the `answer` returned below.
    const SharedRegion room = ask(answer);
    if (room.size() < bytes)
        return refusal("no room for its samples", reason);
    std::memcpy(room.data(), sound.samples.data(), bytes);
    return answer;
}

Answer DecoderService::openTrack(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    // Tested before any member changes, so a request refused here leaves a track that is already
    // open as it was.
    if (regions.size() != 2 || regions[0].empty() || regions[1].empty())
        return refusal("no memory for the track", reason);
    // Moved into members because the caller's regions last for one request only, while later
    // chunks still need both.
    trackFile = std::move(regions[0]);
    trackRoom = std::move(regions[1]);
    track = resource::openSound(std::make_unique<resource::MemoryBytes>(trackFile.data(), request.fileBytes));
    if (!track->refusal().empty()) {
        // The reason is taken before reset() destroys the reader it comes from. With no reader
        // left, later chunks are refused.
        const Answer refused = refusal(track->refusal(), reason);
        track.reset();
        return refused;
    }
    Answer answer;
    answer.channels = track->channelCount();
    answer.sampleRate = track->sampleRate();
    return answer;
}

Answer DecoderService::trackChunk(const Request& request, std::string& reason)
{
    if (!track)
        return refusal("no track is open", reason);
    // Bytes to samples to frames: a room of 65536 bytes holds 32768 samples, or 16384 stereo
    // frames, so a request for 20000 is cut to 16384.
    const std::size_t most = trackRoom.size() / sizeof(std::int16_t) / track->channelCount();
    // The smaller count is picked in 64 bits before the cast, so a huge request cannot wrap to a
    // small one.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(request.frames, most));
    Answer answer;
    answer.channels = track->channelCount();
    answer.sampleRate = track->sampleRate();
    // Each chunk is written from the start of the same room, over the one before. The answer
    // carries the count read() returned, not the count wanted.
    answer.frames = track->read(reinterpret_cast<std::int16_t*>(trackRoom.data()), wanted);
    return answer;
}
