// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/ProgramFolder.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

// Asks for the program's path with a growing buffer, and gives an empty path if the system call
// fails.
std::filesystem::path programFolder()
{
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer's size means the path was cut short: 260 characters
        // returned for 260 leads to another try with 520.
        if (length < name.size())
            return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
        name.resize(name.size() * 2);
    }
}

#else

#include <system_error>

std::filesystem::path programFolder()
{
    std::error_code error;
    // On Linux this link leads to the running program, whatever the working directory; with the
    // error code, a failed read gives an empty path instead of throwing.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

#endif
