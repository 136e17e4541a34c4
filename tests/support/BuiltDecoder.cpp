// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The test and benchmark programs lie in folders of their own, not beside
// the decoder: their asset store starts the one the build made. Linked as
// an object, so that it is chosen before any test runs.

#include "game/DecoderPool.h"

namespace {

[[maybe_unused]] const bool chosen = (DecoderPool::useProgram(KORVANDI_BUILT_DECODER), true);

} // namespace
