// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A resource file as the decoders take it: read whole into memory the game
// owns, so no decoder ever touches the file system.
namespace resource {

// Only regular files are loaded: a directory or a pipe is passed over. The
// reason it is not one, or the empty string.
std::string notRegularFile(const std::filesystem::path& file);

// The file's size in bytes, or 0 where it cannot be had.
std::uintmax_t fileSize(const std::filesystem::path& file);

// The whole file, or nothing where it cannot be read.
std::vector<unsigned char> readFileBytes(const std::filesystem::path& file);

} // namespace resource
