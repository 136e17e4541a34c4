// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The benchmarks' options, each "--name value": a path, a whole number
// above 0, or a text that may be given again and again.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OptionTargets {
    std::map<std::string, std::filesystem::path*> paths;
    std::map<std::string, int*> wholeNumbers;
    std::map<std::string, std::vector<std::string>*> repeated = {};
};

// Sets the target of each option given; an option not listed, one without
// its value or a number that is not a whole number above 0 is a UsageError.
void parseOptions(int argc, char** argv, const OptionTargets& targets);
