// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The gate's own header readers, which parse whatever a player drops into
// the resource directories before any decoder does.
#include "FuzzInput.h"
#include "MaximumTextureSize.h"
#include "ResourceCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& file = fuzzInputFile(data, size);
    resource::textureRefusal(file, fuzz::maximumTextureSize);
    resource::soundRefusal(file);
    resource::musicRefusal(file);
    resource::fontRefusal(file);
    return 0;
}
