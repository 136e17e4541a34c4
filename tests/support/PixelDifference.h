// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

// How far two decodes of one RGBA image lie apart, over the colour
// channels: the largest difference of one sample and the mean of all; and
// whether the alpha channels agree.
struct PixelDifference {
    unsigned largest = 0;
    double mean = 0;
    bool alphaEqual = true;
};

PixelDifference rgbaDifference(const std::uint8_t* first, const std::uint8_t* second, std::size_t bytes);

std::ostream& operator<<(std::ostream& out, const PixelDifference& difference);
