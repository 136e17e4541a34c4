// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

// The folder the running program lies in, where the game finds the decoder
// it starts: beside it in the build tree, in the package's program folder
// and in the Windows zip alike. Empty if the system cannot tell.
std::filesystem::path programFolder();
