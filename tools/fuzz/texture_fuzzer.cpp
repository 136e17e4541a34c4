// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A texture file as the asset store takes it: its bytes through the decoder
// its signature calls for, with the store's limits, into the RGBA pixels
// the texture is made from (the upload that follows reads only those).
#include "worker/decoders/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    resource::decodeImage(std::vector<unsigned char>(data, data + size));
    return 0;
}
