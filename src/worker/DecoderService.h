// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/DecoderProtocol.h"
#include "shared/SharedRegion.h"
#include "worker/decoders/SoundDecoder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A decoder worker's work: one request at a time, through the decoder
// units, from the file's region into the room's.
class DecoderService {
public:
    // Asks the game for the room an answer describes, before the worker
    // fills it: the room granted, or an empty one.
    using Ask = std::function<SharedRegion(decoding::Answer)>;

    explicit DecoderService(Ask ask) : ask(std::move(ask)) {}

    // The answer to `request`, whose regions came with it (the file's, then
    // the room); a refusal's reason in `reason`.
    decoding::Answer serve(const decoding::Request& request, std::vector<SharedRegion>& regions, std::string& reason);

private:
    decoding::Answer texture(const decoding::Request& request, std::vector<SharedRegion>& regions, std::string& reason);
    decoding::Answer font(const decoding::Request& request, std::vector<SharedRegion>& regions, std::string& reason);
    decoding::Answer sound(const decoding::Request& request, std::vector<SharedRegion>& regions, std::string& reason);
    decoding::Answer openTrack(const decoding::Request& request, std::vector<SharedRegion>& regions,
                               std::string& reason);
    decoding::Answer trackChunk(const decoding::Request& request, std::string& reason);

    Ask ask;
    // The track's file and room stay mapped while it plays.
    SharedRegion trackFile;
    SharedRegion trackRoom;
    std::unique_ptr<resource::SoundReader> track;
};
