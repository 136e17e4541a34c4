// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "worker/decoders/SoundDecoder.h"

#include <memory>
#include <string>

namespace resource {

// A sound in one of the containers libsndfile is chosen for, `container`
// naming it in the reason a file is refused. A damaged header can make
// libsndfile loop for ever: sounds are opened in a decoder worker, which
// can be stopped.
std::unique_ptr<SoundReader> openWithSndfile(std::unique_ptr<SoundBytes> bytes, const std::string& container);

} // namespace resource
