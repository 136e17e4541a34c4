// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/OpenedFile.h"

#include "shared/ResourceLimits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

OpenedFile::OpenedFile(const std::filesystem::path& file)
{
    // Not blocking: a named pipe put in the file's place since it was
    // looked at opens at once, and is refused below.
    native = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    if (native < 0 || fstat(native, &status) != 0) {
        reason = std::generic_category().message(errno);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        return;
    }
    bytes = static_cast<std::uint64_t>(status.st_size);
    reason = resource::fileSizeRefusal(bytes);
}

OpenedFile::~OpenedFile()
{
    if (native >= 0)
        close(native);
}
