// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/DecoderProtocol.h"
#include "shared/ResourceLimits.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The game's one check of what a decoder worker says: every message, the
// first one included, its length first, then whether it may come at this
// point of the conversation (a table of what may follow what), then its
// numbers against the game's limits and the room it was given. A worker is
// taken as an opponent that knows the protocol: a message that fails any of
// it is a fault, and the worker is killed.
class AnswerCheck {
public:
    // The longest message that may come, and one byte more, so that a
    // longer one shows by its length.
    static constexpr std::size_t mostMessageBytes = sizeof(decoding::Answer) + resource::mostReasonBytes + 1;

    struct Checked {
        // What does not add up, or the empty string.
        std::string fault;
        decoding::Answer answer;
        // A refusal's reason, as the worker wrote it.
        std::string reason;
    };

    // A message of `length` bytes (its whole length, whatever part of it
    // `bytes` holds), taken where the conversation stands, which it moves
    // on.
    Checked check(const unsigned char* bytes, std::size_t length);

    // The game sent a request, or its grant of the room asked for (0 bytes:
    // none).
    void sent(const decoding::Request& request);
    void granted(std::uint64_t roomBytes);

    // The worker has said its last for the request, and more from it is a
    // fault.
    bool answered() const { return stage == Stage::Idle; }
    // The bytes of room an ask, or a result that filled its room, needs.
    std::uint64_t bytesOf(const decoding::Answer& answer) const;

    enum class Stage {
        // Started; its first message says whether it is confined.
        Starting,
        // A request is out whose worker asks for room before it decodes.
        AwaitingAsk,
        // Asked for room: nothing may come before the game's grant.
        Asked,
        // A request is out with its room, or granted it: its result is due.
        AwaitingResult,
        // The ask was not granted: only a refusal may come.
        Denied,
        // Between requests: nothing may come.
        Idle,
        // Not confined, or at fault: nothing more is taken from it.
        Over,
    };

private:
    // The numbers of an ask, or of a result, which they record: the ask's
    // for its result, the opened track's for its chunks.
    std::string askFault(const decoding::Answer& answer);
    std::string resultFault(const decoding::Answer& answer);

    Stage stage = Stage::Starting;
    decoding::Request request;
    decoding::Answer ask;
    std::uint64_t grantedBytes = 0;
    // The track as it was opened: its chunks keep to its format.
    decoding::Answer track;
};
