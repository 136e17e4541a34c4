// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// What the game and a decoder worker say to each other. The game sends a
// Request with the file's bytes in a shared region; a task that asks for
// room (Texture, Sound) gets it only with the Grant, made to the size the
// worker asked for. The worker answers with Answers, each saying one thing
// (Says), a refusal with its reason as text after it. All are plain
// fixed-size records: the two sides are one build, so they share the
// layout.
//
// Every number the worker sends is the worker's word only: the game holds
// each message, the first one included, against what may come at that
// moment and against its own limits (game/AnswerCheck) before it reads a
// byte of the result, and a worker whose message does not fit is killed.
namespace decoding {

enum class Task : std::uint32_t {
    // A texture's pixels, 8-bit RGBA rows from the top.
    Texture = 1,
    // The table of a font's glyphs (shared/GlyphTable), from which the
    // game writes a font of its own.
    Font,
    // A sound effect's 16-bit samples, whole.
    Sound,
    // The track: opened, then decoded a chunk at a time into the room that
    // came with it, which stays the worker's until the track ends.
    OpenTrack,
    TrackChunk,
    SeekTrack,
};

struct Request {
    Task task = Task::Texture;
    // Told back in every answer to this request, so that an answer to
    // another one shows.
    std::uint32_t serial = 0;
    // The file's bytes at the start of the first region.
    std::uint64_t fileBytes = 0;
    // The room in the second region, where one comes with the request.
    std::uint64_t roomBytes = 0;
    // TrackChunk: the most frames wanted.
    std::uint64_t frames = 0;
    // SeekTrack: the frame to go on from.
    std::uint64_t seekFrame = 0;
};

// The game's word on a worker's ask: the room, in one region that comes
// with it, or none.
struct Grant {
    std::uint32_t serial = 0;
    std::uint32_t granted = 0;
    std::uint64_t roomBytes = 0;
};

enum class Says : std::uint32_t {
    // The worker's first message: confined and waiting for a request.
    Ready = 1,
    // The file, or the worker's confinement, gives nothing: reasonBytes of
    // text follow.
    Refused,
    // An image's width and height, or a sound's channels, rate and frames,
    // read from the header: the room they need, asked for before a pixel
    // or a sample is decoded.
    AsksForRoom,
    // The task is done: the image, the sound or the chunk is in the room,
    // the font was checked, the track opened or sought.
    Done,
};

struct Answer {
    Says says = Says::Done;
    std::uint32_t serial = 0;
    std::uint32_t reasonBytes = 0;
    // An image's size in pixels.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A sound's, a track's or a chunk's.
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t frames = 0;
    // What FreeType allocated to check a font.
    std::uint64_t fontBytes = 0;
    // The bytes of the font's glyph table in the room.
    std::uint64_t tableBytes = 0;
};

// How long a worker may take over a task, and the line for a file whose
// worker was killed at that deadline.
std::chrono::milliseconds deadlineOf(Task task);
std::string lateReason(Task task);
// The line for a file not started once the tree's loading time is spent.
std::string loadingSpentReason();

// Whether the worker asks for its room before it fills it.
bool asksForRoom(Task task);
// The room that comes with the request itself: a font's glyph table, the
// track's chunks.
std::uint64_t roomWithRequest(Task task);

} // namespace decoding
