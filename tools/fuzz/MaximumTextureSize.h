// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace fuzz {

// The store asks the graphics driver for its largest texture; the texture
// target runs without a display, so they take what Mesa's software
// renderer reports under Xvfb, as on the machines the game is tested on.
constexpr unsigned maximumTextureSize = 16384;

} // namespace fuzz
