// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

// A grey 8-bit PNG whose pixels are stored, not compressed: a file of
// about a quarter of the RGBA pixels it decodes to, written in no time
// whatever its size, for tests of how much the store holds.
std::vector<unsigned char> storedGreyPng(unsigned width, unsigned height);

// A flat grey PNG packed as tightly as deflate goes, with a comment that
// makes it the least file the limits let hold its pixels: 4096 x 4096,
// 64 MiB of RGBA once decoded, in 64 KiB.
std::vector<unsigned char> packedGreyPng(unsigned width, unsigned height);
