// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PixelDifference.h"

#include <algorithm>
#include <cstdlib>

// Compares two RGBA buffers in one pass: the colour bytes feed the largest and the mean
// difference, and every fourth byte feeds only the alpha flag. Both buffers must hold at least
// `bytes` bytes.
PixelDifference rgbaDifference(const std::uint8_t* first, const std::uint8_t* second, std::size_t bytes)
{
    PixelDifference difference;
    double sum = 0;
    for (std::size_t at = 0; at < bytes; ++at) {
        const unsigned apart = static_cast<unsigned>(std::abs(int{first[at]} - int{second[at]}));
        if (at % 4 == 3) {
            difference.alphaEqual = difference.alphaEqual && apart == 0;
            continue;
        }
        difference.largest = std::max(difference.largest, apart);
        sum += apart;
    }
    const std::size_t colourSamples = bytes / 4 * 3;
    // Three bytes in four are colour, so 8 bytes give 6 samples; none at all gives a mean of 0
    // instead of 0 / 0.
    difference.mean = colourSamples == 0 ? 0 : sum / static_cast<double>(colourSamples);
    return difference;
}

std::ostream& operator<<(std::ostream& out, const PixelDifference& difference)
{
    return out << "largest " << difference.largest << ", mean " << difference.mean
               << (difference.alphaEqual ? "" : ", alpha differs");
}
