// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The environment variable that tells the preloaded frame counter which
// counter file to add each buffer swap to.
constexpr const char* frameCounterVariable = "KORVANDI_FRAME_COUNTER";
