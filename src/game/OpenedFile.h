// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/SharedRegion.h"

#include <cstdint>
#include <filesystem>
#include <string>

// A resource file opened read-only by the game, to be handed to a decoder
// worker as it is: the worker maps it and reads it where it lies, in the
// system's file cache, so that no process copies its bytes and a hole in
// it costs nothing. It is checked to be a regular file once open, so that
// what the worker is handed is what was checked; a link to one is followed,
// as the store's rules allow.
class OpenedFile {
public:
    explicit OpenedFile(const std::filesystem::path& file);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    // Why the file cannot be handed over, in the system's words or ours
    // (a file larger than the game reads), or the empty string.
    const std::string& error() const { return reason; }
    SharedRegion::Handle handle() const { return native; }
    std::uint64_t size() const { return bytes; }

private:
    std::string reason;
#ifdef _WIN32
    SharedRegion::Handle native = nullptr;
#else
    SharedRegion::Handle native = -1;
#endif
    std::uint64_t bytes = 0;
};
