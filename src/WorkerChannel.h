// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "SharedRegion.h"

#include <cstddef>
#include <vector>

// The worker's end of its channel to the game: whole messages, each
// request with the shared regions that come with it.
class WorkerChannel {
public:
#ifndef _WIN32
    // Where the worker finds its end of the channel.
    static constexpr int gameEnd = 3;
    // One message on a channel, with descriptors handed over in it.
    static bool sendOn(int channel, const void* bytes, std::size_t count, const int* handles, std::size_t handleCount);
#endif
    // The most regions one message brings.
    static constexpr std::size_t mostRegions = 2;

    // One message of at most `count` bytes, its length in `received`, and
    // the handles of the regions that came with it; false once the game
    // has gone or sent what no request is.
    bool receive(void* into, std::size_t count, std::size_t& received, std::vector<SharedRegion::Handle>& handles);
    bool send(const void* bytes, std::size_t count);
};
