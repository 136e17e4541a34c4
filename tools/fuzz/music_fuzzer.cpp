// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The level's music as the game plays it: the gate, then the stream opened
// as sf::Music::openFromFile opens it and its first seconds read in the
// one-second chunks sf::Music's thread asks for.
#include "FuzzInput.h"
#include "ResourceCheck.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/System/Err.hpp>

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sf::err().rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& file = fuzzInputFile(data, size);
    if (gateRefuses(resource::musicRefusal(file)))
        return 0;
    sf::InputSoundFile stream;
    if (!stream.openFromFile(file.string()))
        return 0;
    std::vector<sf::Int16> chunk(stream.getSampleRate() * stream.getChannelCount());
    for (int second = 0; second < 3 && !chunk.empty(); ++second) {
        if (stream.read(chunk.data(), chunk.size()) < chunk.size())
            break;
    }
    return 0;
}
