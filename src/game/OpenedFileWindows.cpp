// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/OpenedFile.h"

#include "shared/ResourceLimits.h"
#include "shared/WindowsError.h"

#include <windows.h>

OpenedFile::OpenedFile(const std::filesystem::path& file)
{
    // Read access only, which the worker's duplicate keeps; others may go
    // on reading and writing it, as with any file the game reads.
    const HANDLE opened =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        reason = windowsError(GetLastError());
        return;
    }
    native = opened;
    LARGE_INTEGER size{};
    if (GetFileType(opened) != FILE_TYPE_DISK) {
        reason = "not a regular file";
        return;
    }
    if (!GetFileSizeEx(opened, &size)) {
        reason = windowsError(GetLastError());
        return;
    }
    bytes = static_cast<std::uint64_t>(size.QuadPart);
    reason = resource::fileSizeRefusal(bytes);
}

OpenedFile::~OpenedFile()
{
    if (native != nullptr)
        CloseHandle(native);
}
