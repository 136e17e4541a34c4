// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// Windows' own words for one of its error codes, in one line, with the
// code: "Access denied (error 5)".
std::string windowsError(unsigned long code);
