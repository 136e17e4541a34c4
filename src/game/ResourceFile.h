// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A resource file as the decoders take it: read whole into memory the game
// owns, so no decoder ever touches the file system.
namespace resource {

// Only regular files are loaded, a link to one included: anything else is
// passed over. The reason it is not one (the empty string for a regular
// file), and whether the store passes it over without a word, as it does a
// folder, or a path where nothing is at all.
struct NotRegular {
    std::string reason;
    bool quiet = false;

    bool passedOver() const { return !reason.empty(); }
    // What the store's skip line says of it: nothing where it is quiet.
    std::string skipReason() const { return quiet ? "" : reason; }
};

NotRegular notRegularFile(const std::filesystem::path& file);

// A whole file, or why it cannot be read: the system's words, or a file
// larger than the game reads.
struct FileBytes {
    std::vector<unsigned char> bytes;
    std::string error;
};

FileBytes readFileBytes(const std::filesystem::path& file);

// Opens a file to read, in binary: why it cannot be, in the system's
// words, or the empty string.
std::string openForReading(std::ifstream& in, const std::filesystem::path& file);

} // namespace resource
