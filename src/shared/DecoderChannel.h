// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/SharedRegion.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef _WIN32
struct msghdr;
#endif

// Either end of the channel between the game and a decoder worker: whole
// messages, each request with the shared regions that come with it. Linux: a socket of
// sequenced packets, the regions as descriptors in them. Windows: the
// worker's standard input and output, two pipes of bytes, on which each
// message goes as a Frame, its bytes, and the values of the region handles
// the game has duplicated into the worker.
class DecoderChannel {
public:
#ifdef _WIN32
    struct Frame {
        std::uint32_t bytes = 0;
        std::uint32_t handles = 0;
    };
    // One message on a pipe, with the handles' values after its bytes.
    static bool sendOn(void* pipe, const void* bytes, std::size_t count, const std::uint64_t* handles,
                       std::size_t handleCount);
#else
    // Where the worker finds its end of the channel.
    static constexpr int gameEnd = 3;
    // One message on a channel, with descriptors handed over in it.
    static bool sendOn(int channel, const void* bytes, std::size_t count, const int* handles, std::size_t handleCount);
    // The descriptors a received message brought, which are the caller's.
    static std::vector<int> descriptorsIn(msghdr& message);
#endif
    // The most regions one message brings.
    static constexpr std::size_t mostRegions = 2;

    // One message of at most `count` bytes, its length in `received`, and
    // the handles of the regions that came with it; false once the game
    // has gone or sent what no request is.
    bool receive(void* into, std::size_t count, std::size_t& received, std::vector<SharedRegion::Handle>& handles);
    bool send(const void* bytes, std::size_t count);
};
