// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "worker/decoders/SoundDecoder.h"

#include <memory>

namespace resource {

// An MP3 (MPEG audio layer I, II or III, with or without its ID3 tags),
// decoded by libmpg123 with its own printing turned off: a damaged frame
// is skipped without a word, as players do.
std::unique_ptr<SoundReader> openMp3(std::unique_ptr<SoundBytes> bytes);

} // namespace resource
