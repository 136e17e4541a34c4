// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "game/DecoderClient.h"
#include "shared/SharedRegion.h"

#include <SFML/Audio/SoundStream.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

// The level's track, decoded as it plays by a decoder worker of its own, a
// second at a time as SFML's own music is, whether or not its file tells
// its length; loops start again from its first frame. A worker that stops,
// stalls, or takes more of a core than a track needs stops the music with
// one line, and the level plays on.
class MusicStream : public sf::SoundStream {
public:
    // Its worker starts at once, to be ready by the time the track opens.
    MusicStream();
    ~MusicStream() override;
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Opens a track, read whole and checked against the same limits as a
    // sound effect's header: why it cannot be played, in one line, or the
    // empty string.
    std::string open(const std::filesystem::path& track);

protected:
    bool onGetData(Chunk& data) override;
    void onSeek(sf::Time offset) override;

private:
    // The worker's answer, or the music stopped with its line.
    bool asked(const decoding::Request& request, decoding::Answer& answer);
    // Why the worker has taken more of a core than a track needs, once a
    // window of it has passed, or the empty string.
    std::string overShare();

    DecoderClient decoder;
    // Where the worker puts each chunk.
    SharedRegion room;
    unsigned channels = 0;
    unsigned rate = 0;
    // Where the worker's processor time was checked last.
    std::chrono::steady_clock::time_point shareSince;
    std::chrono::nanoseconds cpuSince{0};
    bool stopped = false;
    // The game is ending: the worker is killed, and says nothing of it.
    std::atomic<bool> ending{false};
};
