// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "worker/decoders/ByteView.h"
#include "worker/decoders/DecodedImage.h"

// JPEG through libjpeg-turbo.
namespace resource {

// Whether the bytes start with JPEG's start-of-image marker, as the
// library asks of the first two bytes.
bool isJpeg(ByteView bytes);

// Baseline, progressive, grey, colour at any subsampling and CMYK as 8-bit
// RGBA. Any warning of the library's is taken as a refusal: it warns only
// where the data is damaged and it would patch the picture up. The bytes
// are freed as soon as every scan is read, before the pixels are made.
DecodedImage decodeJpeg(ByteView bytes, PixelRoom* room = nullptr);

} // namespace resource
