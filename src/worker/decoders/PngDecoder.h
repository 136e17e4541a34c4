// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "worker/decoders/ByteView.h"
#include "worker/decoders/DecodedImage.h"

// PNG through libpng.
namespace resource {

// Whether the bytes start with PNG's signature.
bool isPng(ByteView bytes);

// Every colour type and depth as 8-bit RGBA, the bytes SFML's own decoder
// gave: palettes and transparency keys expanded, 16-bit samples cut to
// their high byte, gamma and colour profiles left aside.
DecodedImage decodePng(ByteView bytes, PixelRoom* room = nullptr);

} // namespace resource
