// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The level's track as the music stream plays it: opened by the decoder
// its bytes call for, with the store's limits, then read in the one-second chunks
// the stream's thread asks for, starting again from the first frame where
// the track ends, as a looping stream does, for three chunks.
#include "worker/decoders/SoundDecoder.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto track = std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
    const auto reader = resource::openSound(std::make_unique<resource::StreamBytes>(std::move(track)));
    if (!reader->refusal().empty())
        return 0;
    const std::size_t second = reader->sampleRate();
    std::vector<std::int16_t> chunk(second * reader->channelCount());
    for (int chunks = 0; chunks < 3; ++chunks) {
        if (reader->read(chunk.data(), second) < second)
            reader->seek(0);
    }
    return 0;
}
