// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A sound effect as the asset store takes it: the gate, then the loader,
// which decodes the whole file.
#include "FuzzInput.h"
#include "ResourceCheck.h"
#include "SoundLoad.h"

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/System/Err.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sf::err().rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& file = fuzzInputFile(data, size);
    if (gateRefuses(resource::soundRefusal(file)))
        return 0;
    sf::SoundBuffer buffer;
    resource::loadSoundBuffer(buffer, file);
    return 0;
}
