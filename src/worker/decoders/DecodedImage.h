// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resource {

// An image as a decoder hands it over: 8-bit RGBA rows from the top, the
// form sf::Image::create takes, or the reason there is none.
// Where a decoder puts an image's pixels once its header has passed the
// limits (and a multi-scan JPEG's scans are in): by default the image's
// own vector; a decoder worker gives the room it shares with the game,
// once the game has granted it.
class PixelRoom {
public:
    virtual ~PixelRoom() = default;
    // Room for width x height RGBA pixels, or nullptr: the image is refused.
    virtual std::uint8_t* take(unsigned width, unsigned height) = 0;
};

constexpr const char* noPixelRoom = "no room for its pixels";

struct DecodedImage {
    unsigned width = 0;
    unsigned height = 0;
    // Empty where the pixels went to a room of the caller's.
    std::vector<std::uint8_t> pixels;
    std::string refusal;

    // The room the decoder is given, or the vector.
    std::uint8_t* makeRoom(PixelRoom* room, unsigned width, unsigned height)
    {
        if (room != nullptr)
            return room->take(width, height);
        pixels.resize(std::size_t{width} * height * 4);
        return pixels.data();
    }
};

} // namespace resource
