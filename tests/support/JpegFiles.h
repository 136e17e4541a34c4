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
    // The finest detail a block holds, the same in every block: the last
    // coefficient of each component at full strength, stored losslessly
    // (quality 100), and every other zero. Instead of the gradient.
    bool finest = false;
    // Where non-zero, a scan script of successive approximation: the DC
    // scan, then each component's AC band 1-63 first at this many bits
    // short, then refined a bit a scan. With `finest`, every refinement scan
    // walks all 63 positions of every block.
    int refinements = 0;
};

std::vector<unsigned char> encodeJpeg(const JpegKind& kind, unsigned width, unsigned height);

// The file up to the end of its first `scans` scans, then its end marker:
// a progressive file whose encoder stopped early, which a decoder takes.
std::vector<unsigned char> keepingScans(const std::vector<unsigned char>& jpeg, int scans);

// The file made `size` bytes long by comments after its start marker.
std::vector<unsigned char> paddedTo(const std::vector<unsigned char>& jpeg, std::size_t size);

// Files that cost more than their pixels. Flat and arithmetic-coded, each
// takes a few hundred bytes before any padding; a file needs 64 KiB to hold
// 4096 x 4096 pixels.
constexpr std::size_t jpegBytesFor4096Squared = 64 << 10;

// A progressive CMYK file whose encoder stopped after the DC scan: libjpeg
// sets aside the coefficients of the scans to come all the same.
std::vector<unsigned char> oneDcScanCmyk(unsigned side);

// Colour without subsampling in `scans` scans that hold next to nothing:
// the DC scan walks the blocks of all three components, each AC scan
// those of one.
std::vector<unsigned char> nearlyEmptyScans(unsigned side, int scans);

// Arithmetic-coded colour without subsampling, or grey, each component's
// AC band first sent 8 bits short and then refined `refinements` times
// (at most 8), every refinement walking all 63 positions of every block
// for next to no bytes.
std::vector<unsigned char> arithmeticRefinements(Colour colour, unsigned side, int refinements);
