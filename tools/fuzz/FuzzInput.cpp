// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FuzzInput.h"

#include "TempDir.h"

#include <cstdlib>
#include <fstream>

// Passes bytes to file-reading code through one file that each call overwrites, and decides
// whether a gate refusal counts.
const std::filesystem::path& fuzzInputFile(const std::uint8_t* data, std::size_t size)
{
    static const TempDir dir;
    static const std::filesystem::path file = dir.path() / "input";
    // The temporary stream is closed at the end of this statement, before the path is returned.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

bool gateRefuses(const std::string& reason)
{
    static const bool ungated = std::getenv("KORVANDI_FUZZ_UNGATED") != nullptr;
    return !ungated && !reason.empty();
}
