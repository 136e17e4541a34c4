// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/DecoderProtocol.h"

#include "shared/ResourceLimits.h"

namespace decoding {

std::uint64_t roomFor(Task task)
{
    switch (task) {
    case Task::Texture:
        return resource::mostImageBytes;
    case Task::Sound:
        return resource::mostSoundEffectBytes;
    case Task::OpenTrack:
    case Task::TrackChunk:
    case Task::SeekTrack:
        return resource::mostTrackChunkBytes;
    default:
        return 0;
    }
}

std::chrono::milliseconds deadlineOf(Task task)
{
    switch (task) {
    case Task::Font:
        return resource::longestFontCheck;
    case Task::Sound:
        return resource::longestSoundDecode;
    case Task::OpenTrack:
        return resource::longestTrackOpen;
    case Task::TrackChunk:
    case Task::SeekTrack:
        return resource::longestTrackChunk;
    default:
        return resource::longestImageDecode;
    }
}

std::string lateReason(Task task)
{
    const std::string within = " within " + std::to_string(deadlineOf(task).count()) + " ms";
    switch (task) {
    case Task::Font:
        return "FreeType did not check it" + within;
    case Task::Sound:
        return "the sound was not decoded" + within;
    case Task::OpenTrack:
        return "the track was not opened" + within;
    case Task::TrackChunk:
    case Task::SeekTrack:
        return "its decoder did not hand over a second of it" + within;
    default:
        return "the image was not decoded" + within;
    }
}

std::string loadingSpentReason()
{
    return "the game's time for loading files (" + std::to_string(resource::longestLoading.count()) + " ms) is spent";
}

std::uint64_t bytesOf(Task task, const Answer& answer)
{
    if (task == Task::Texture)
        return std::uint64_t{answer.width} * answer.height * resource::imageBytesPerPixel;
    return sampleCount(answer) * sizeof(std::int16_t);
}

std::uint64_t roomAsked(const Request& request, const Answer& asking)
{
    if (request.task == Task::Sound && asking.frames == 0)
        return request.roomBytes;
    return bytesOf(request.task, asking);
}

std::uint64_t sampleCount(const Answer& answer)
{
    return answer.frames * answer.width;
}

namespace {

std::string imageFault(const Request& request, const Answer& answer)
{
    const std::string size = std::to_string(answer.width) + " x " + std::to_string(answer.height);
    if (answer.width == 0 || answer.height == 0)
        return "an image of " + size + " pixels";
    if (!resource::imageRefusal(answer.width, answer.height, request.fileBytes).empty())
        return "an image of " + size + " pixels, beyond the limits";
    if (std::uint64_t{answer.width} * answer.height * resource::imageBytesPerPixel > request.roomBytes)
        return "an image of " + size + " pixels, beyond the room it was given";
    return "";
}

std::string soundFault(const Request& request, const Answer& answer)
{
    if (!resource::soundFormatRefusal(answer.width, answer.height).empty())
        return "a sound of " + std::to_string(answer.width) + " channels at " + std::to_string(answer.height) + " Hz";
    // The format checked, the channels are at most mostChannels.
    const std::uint64_t most = request.roomBytes / 2 / answer.width;
    if (answer.frames > most)
        return "a sound of " + std::to_string(answer.frames) + " frames, beyond the room it was given";
    if (request.task == Task::Sound && !resource::soundEffectRefusal(answer.frames, answer.width).empty())
        return "a sound of " + std::to_string(answer.frames) + " frames, longer than an effect may be";
    if (request.task == Task::TrackChunk && answer.frames > request.frame)
        return "a chunk of " + std::to_string(answer.frames) + " frames where " + std::to_string(request.frame) +
               " were asked for";
    return "";
}

} // namespace

std::string answerFault(const Request& request, const Answer& answer)
{
    if (answer.refused > 1)
        return "an answer neither done nor refused";
    if (answer.refused == 1) {
        if (answer.reasonBytes == 0 || answer.reasonBytes > resource::mostReasonBytes)
            return "a reason of " + std::to_string(answer.reasonBytes) + " bytes";
        return "";
    }
    if (answer.reasonBytes != 0)
        return "a reason for a file it did not refuse";
    if (answer.asks > 1 || (answer.asks == 1 && request.asks == 0))
        return "a request for room it was not to make";
    switch (request.task) {
    case Task::Texture:
        return imageFault(request, answer);
    case Task::Font:
        if (answer.fontBytes > resource::fontBytesBudget(request.fileBytes))
            return "a font FreeType took " + std::to_string(answer.fontBytes) + " bytes for, beyond its budget";
        return "";
    case Task::Sound:
    case Task::OpenTrack:
    case Task::TrackChunk:
        return soundFault(request, answer);
    default:
        return "";
    }
}

} // namespace decoding
