// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ResourceFile.h"

#include <fstream>

namespace fs = std::filesystem;

namespace resource {

std::string notRegularFile(const fs::path& file)
{
    std::error_code error;
    if (fs::is_regular_file(file, error))
        return "";
    // A directory leaves error clear and gets the fixed words.
    return error ? error.message() : "not a regular file";
}

std::uintmax_t fileSize(const fs::path& file)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    // On failure file_size gives the largest uintmax_t, which readFileBytes would try to allocate.
    return error ? 0 : size;
}

std::vector<unsigned char> readFileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(fileSize(file));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read fails the stream, and gcount tells what arrived: 60 of 100 bytes if the file
    // shrank, 0 if it never opened.
    bytes.resize(in ? bytes.size() : static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace resource
