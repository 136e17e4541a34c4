// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// What the game and a decoder worker say to each other. The game sends a
// request and, with it, two shared regions: the file's bytes, and room for
// what the worker makes of them. The worker answers with an Answer and, for
// a refusal, its reason as text. Both are plain fixed-size records: the two
// sides are one build, so they share the layout.
//
// Every number the worker sends is the worker's word only: the game checks
// it against its own limits and against the room it gave (answerFault)
// before it reads a byte of the result, and a worker whose answer does not
// add up is killed.
namespace decoding {

enum class Task : std::uint32_t {
    // A texture's pixels, 8-bit RGBA rows from the top.
    Texture = 1,
    // Whether SFML may be given the font; the font itself stays the game's.
    Font,
    // A sound effect's 16-bit samples, whole.
    Sound,
    // The track: opened, then decoded a chunk at a time from the room,
    // which stays the worker's until the track ends.
    OpenTrack,
    TrackChunk,
    SeekTrack,
    // Only the tests' own worker answers these: it crashes, never
    // answers, or tries what its confinement forbids. It also answers a
    // texture whose file says "overstate" with what cannot be true.
    Crash,
    Hang,
    OpenFile,
    MakeSocket,
    RunProgram,
};

struct Request {
    Task task = Task::Texture;
    // The file's bytes at the start of the first region.
    std::uint64_t fileBytes = 0;
    // The room in the second region.
    std::uint64_t roomBytes = 0;
    // SeekTrack: the frame to go on from; TrackChunk: the frames wanted;
    // a grant: 1 for room granted, 0 for none.
    std::uint64_t frame = 0;
    // 1: the worker asks for its room before it fills it (Texture, Sound),
    // and waits for the game's grant.
    std::uint32_t asks = 0;
};

struct Answer {
    // 0: done; 1: refused, with reasonBytes of text after the answer.
    std::uint32_t refused = 0;
    std::uint32_t reasonBytes = 0;
    // An image's size, or a sound's channels and rate.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A sound's frames in the room, or a track chunk's. An opened track
    // has none.
    std::uint64_t frames = 0;
    // What FreeType allocated to check a font.
    std::uint64_t fontBytes = 0;
    // 1: not the answer yet, but the worker asking for room for the image
    // or the sound it describes; the game answers with a Request whose
    // frame grants it (1) or not (0), and the answer follows.
    std::uint32_t asks = 0;
};

// Why the worker's answer to `request` cannot be true, or the empty
// string: a reason of no text or of more than mostReasonBytes, pixels or
// samples beyond the room or the game's limits, a result for a refusal.
std::string answerFault(const Request& request, const Answer& answer);

// How long a worker may take over a task, and the line for a file whose
// worker was killed at that deadline.
std::chrono::milliseconds deadlineOf(Task task);
std::string lateReason(Task task);
// The line for a file not started once the tree's loading time is spent.
std::string loadingSpentReason();

// The room a task's result needs at most.
std::uint64_t roomFor(Task task);

// The bytes of room an answer's image or samples fill.
std::uint64_t bytesOf(Task task, const Answer& answer);

// The bytes of room a worker's ask claims: its image's or its samples', or
// the whole room for a sound whose header tells no length (no frames).
std::uint64_t roomAsked(const Request& request, const Answer& asking);

// Samples in a sound's or a chunk's answer.
std::uint64_t sampleCount(const Answer& answer);

} // namespace decoding
