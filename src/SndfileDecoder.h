// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "SoundDecoder.h"

#include <memory>
#include <string>

namespace resource {

// A sound in one of the containers libsndfile is chosen for, `container`
// naming it in the reason a file is refused. libsndfile reads its header
// on a thread of its own; a header not read within longestSoundOpen
// refuses the sound.
std::unique_ptr<SoundReader> openWithSndfile(std::unique_ptr<SoundBytes> bytes, const std::string& container);

} // namespace resource
