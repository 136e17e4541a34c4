// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/ResourceFile.h"

#include "shared/ResourceLimits.h"

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace resource {

namespace {

// What the last failed call of the C library said, where it said anything.
std::string systemError(const char* otherwise)
{
    return errno != 0 ? std::generic_category().message(errno) : otherwise;
}

} // namespace

NotRegular notRegularFile(const fs::path& file)
{
    std::error_code error;
    const fs::file_type type = fs::status(file, error).type();
    switch (type) {
    case fs::file_type::regular:
        return {};
    case fs::file_type::directory:
        return {"a folder", true};
    case fs::file_type::not_found:
        if (fs::is_symlink(fs::symlink_status(file, error)))
            return {"a link to nothing"};
        return {error ? error.message() : "nothing is there", true};
    case fs::file_type::fifo:
        return {"a named pipe"};
    case fs::file_type::socket:
        return {"a socket"};
    case fs::file_type::block:
    case fs::file_type::character:
        return {"a device"};
    default:
        // A link that loops, or a folder on the way that may not be read.
        return {error ? error.message() : "not a regular file"};
    }
}

std::string openForReading(std::ifstream& in, const fs::path& file)
{
    errno = 0;
    in.open(file, std::ios::binary);
    return in ? "" : systemError("cannot be opened for reading");
}

FileBytes readFileBytes(const fs::path& file)
{
    FileBytes read;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        read.error = error.message();
        return read;
    }
    read.error = fileSizeRefusal(size);
    if (!read.error.empty())
        return read;
    std::ifstream in;
    read.error = openForReading(in, file);
    if (!read.error.empty())
        return read;
    read.bytes.resize(static_cast<std::size_t>(size));
    errno = 0;
    in.read(reinterpret_cast<char*>(read.bytes.data()), static_cast<std::streamsize>(read.bytes.size()));
    // A file cut shorter since its size was taken gives what it still holds.
    if (in.bad()) {
        read.error = systemError("cannot be read");
        read.bytes.clear();
        return read;
    }
    read.bytes.resize(static_cast<std::size_t>(in.gcount()));
    return read;
}

} // namespace resource
