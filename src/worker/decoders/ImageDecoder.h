// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "worker/decoders/DecodedImage.h"

#include <vector>

namespace resource {

// A texture file's image as 8-bit RGBA, from the decoder its first bytes
// call for, whatever its name says. Any other file is refused with a line
// naming its format where its signature tells it, and the formats the
// game reads. The bytes are the decoder's to free once it is done with
// them. The pixels go to `room` where one is given.
DecodedImage decodeImage(std::vector<unsigned char> bytes, PixelRoom* room = nullptr);

} // namespace resource
