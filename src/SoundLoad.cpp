// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SoundLoad.h"

#include "ResourceCheck.h"
#include "ResourceFile.h"
#include "ResourceLimits.h"

#include <SFML/Audio/InputSoundFile.hpp>

#include <limits>
#include <vector>

namespace resource {

// Opens the file, holds the sample count it claims against its size, and only then sets memory
// aside, decodes and hands the samples over. Each refusal returns before the buffer is touched.
std::string loadSoundBuffer(sf::SoundBuffer& buffer, const std::filesystem::path& file)
{
    sf::InputSoundFile input;
    if (!input.openFromFile(file.generic_string()))
        return "";
    const sf::Uint64 claimed = input.getSampleCount();
    if (claimed == 0)
        return "sound holds no samples";
    // An Ogg file's count comes from a page's 64-bit position.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Held at the largest value instead of wrapping round: 2^63 samples of two bytes would come to
    // 2^64, which wraps to 0 and would pass the check below.
    const std::uint64_t claimedBytes = claimed > most / sizeof(sf::Int16) ? most : claimed * sizeof(sf::Int16);
    const std::uintmax_t size = fileSize(file);
    if (decodesBeyondFile(claimedBytes, size))
        return "sound claims " + std::to_string(claimedBytes) + " bytes of samples, more than a file of " +
               std::to_string(size) + " bytes can hold";
    std::vector<sf::Int16> samples(claimed);
    // The vector starts as zeros, so a short read that went unnoticed would play as silence after
    // the real samples.
    if (const sf::Uint64 read = input.read(samples.data(), claimed); read != claimed)
        return "sound data ends after " + std::to_string(read) + " of the " + std::to_string(claimed) +
               " samples its header claims";
    buffer.loadFromSamples(samples.data(), claimed, input.getChannelCount(), input.getSampleRate());
    return "";
}

} // namespace resource
