// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SoundLoad.h"

#include <SFML/Audio/InputSoundFile.hpp>

#include <vector>

namespace resource {

std::string loadSoundBuffer(sf::SoundBuffer& buffer, const std::filesystem::path& file)
{
    sf::InputSoundFile input;
    if (!input.openFromFile(file.string()))
        return "";
    const sf::Uint64 claimed = input.getSampleCount();
    if (claimed == 0)
        return "sound holds no samples";
    std::vector<sf::Int16> samples(claimed);
    if (const sf::Uint64 read = input.read(samples.data(), claimed); read != claimed)
        return "sound data ends after " + std::to_string(read) + " of the " + std::to_string(claimed) +
               " samples its header claims";
    buffer.loadFromSamples(samples.data(), claimed, input.getChannelCount(), input.getSampleRate());
    return "";
}

} // namespace resource
