// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "worker/decoders/ByteView.h"
#include "worker/decoders/DecodedImage.h"

namespace resource {

// A texture file's image as 8-bit RGBA, from the decoder its first bytes
// call for, whatever its name says. Any other file is refused with a line
// naming its format where its signature tells it, and the formats the
// game reads. The pixels go to `room` where one is given.
DecodedImage decodeImage(ByteView bytes, PixelRoom* room = nullptr);

} // namespace resource
