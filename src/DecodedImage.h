// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resource {

// An image as a decoder hands it over: 8-bit RGBA rows from the top, the
// form sf::Image::create takes, or the reason there is none.
struct DecodedImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> pixels;
    std::string refusal;
};

} // namespace resource
