// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

// A path as the game's one-line messages print it: its generic form, with
// every control character escaped, so that no name can break a line or
// send the terminal a command. A newline, tab and carriage return are
// written \n, \t and \r, any other control byte as \xHH, and a backslash
// doubled, so that a name holding a real "\n" is told from one holding a
// newline. Bytes from 0x80 up stay as they are: UTF-8 names print as they
// are named.
std::string printablePath(const std::filesystem::path& path);
