// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A texture file as the asset store takes it: the gate, then the decode
// sf::Texture::loadFromFile does through sf::Image (the upload to the
// graphics card that follows reads only the decoded pixels).
#include "FuzzInput.h"
#include "MaximumTextureSize.h"
#include "ResourceCheck.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Err.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sf::err().rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& file = fuzzInputFile(data, size);
    if (gateRefuses(resource::textureRefusal(file, fuzz::maximumTextureSize)))
        return 0;
    sf::Image image;
    image.loadFromFile(file.string());
    return 0;
}
