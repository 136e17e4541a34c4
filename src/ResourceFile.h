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

// Only regular files are loaded: a directory or a pipe is passed over. The
// reason it is not one, or the empty string.
std::string notRegularFile(const std::filesystem::path& file);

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
