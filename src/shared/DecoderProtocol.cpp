// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/DecoderProtocol.h"

#include "shared/ResourceLimits.h"

namespace decoding {

// Tells for each task where its output room comes from, how long it may take and what to say when
// it takes longer. Texture and Sound ask for their room, Font and OpenTrack get it with the
// request, and TrackChunk and SeekTrack do neither. The figures come from the resource limits, and
// lateReason quotes deadlineOf, so the text names the same deadline.
bool asksForRoom(Task task)
{
    return task == Task::Texture || task == Task::Sound;
}

std::uint64_t roomWithRequest(Task task)
{
    if (task == Task::Font)
        return resource::mostGlyphTableBytes;
    return task == Task::OpenTrack ? resource::mostTrackChunkBytes : 0;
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
    case Task::Texture:
        // Leaves the switch for the return below it, which also serves a value outside the enum.
        // With no default case, compilers can warn of a new Task not handled here.
        break;
    }
    return resource::longestImageDecode;
}

std::string lateReason(Task task)
{
    // For a font in an ordinary build this is " within 250 ms"; the sanitizer build's longer
    // deadlines show here as well.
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
    case Task::Texture:
        break;
    }
    return "the image was not decoded" + within;
}

std::string loadingSpentReason()
{
    return "the game's time for loading files (" + std::to_string(resource::longestLoading.count()) + " ms) is spent";
}

} // namespace decoding
