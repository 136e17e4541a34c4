// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <vector>

// JPEGs for the tests and the benchmarks, written with libjpeg.

enum class Colour { Grey, YCbCr, Cmyk, Ycck };

struct JpegKind {
    const char* name;
    Colour colour = Colour::YCbCr;
    // The brightness's sampling against the colour's, 2 x 2 for 4:2:0.
    int horizontal = 1;
    int vertical = 1;
    // libjpeg's own progression, the one cjpeg, jpegtran, ImageMagick and
    // PIL write.
    bool progressive = false;
    int restartRows = 0;
    // A progressive scan script of this many scans where non-zero (from 4 to
    // 190, for three components).
    int scans = 0;
    // One colour all over, which packs to almost nothing, where the
    // default is a gradient with sharp-edged squares across it.
    bool flat = false;
    bool arithmetic = false;
};

std::vector<unsigned char> encodeJpeg(const JpegKind& kind, unsigned width, unsigned height);

// The file up to the end of its first `scans` scans, then its end marker:
// a progressive file whose encoder stopped early, which a decoder takes.
std::vector<unsigned char> keepingScans(const std::vector<unsigned char>& jpeg, int scans);

// The file made `size` bytes long by comments after its start marker.
std::vector<unsigned char> paddedTo(const std::vector<unsigned char>& jpeg, std::size_t size);
