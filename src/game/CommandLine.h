// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The game takes no arguments but --help (-h) and --version (-V), answered
// before any window opens. Every argument must be one of them (the first
// decides); any other is named in one line on `err` with exit status 2.
// Returns the exit status when the program ends here, nullopt to play.
std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
