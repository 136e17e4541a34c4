// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A sound effect as the asset store takes it: its bytes through the
// decoder they call for, with the store's limits, decoded whole into the
// samples the sound buffer is made from.
#include "worker/decoders/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    resource::decodeSound(std::vector<unsigned char>(data, data + size));
    return 0;
}
