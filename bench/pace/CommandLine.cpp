// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

namespace {

// Reads the command line as pairs of option and value and writes each value through the pointer
// registered for its option, throwing at the first bad pair, when earlier targets are already set.
int wholeNumber(const std::string& option, const std::string& value)
{
    std::size_t used = 0;
    int number = 0;
    try {
        number = std::stoi(value, &used);
    } catch (const std::logic_error&) {
        // Text with no number and a number too big for an int both end here.
        used = 0;
    }
    // stoi stops at the first character it cannot use: "12x" gives 12 with used at 2 against a
    // size of 3, and is refused.
    if (used == 0 || used != value.size() || number < 1)
        throw UsageError(option + " wants a whole number above 0, not " + value);
    return number;
}

} // namespace

void parseOptions(int argc, char** argv, const OptionTargets& targets)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw UsageError(option + " needs a value");
        const std::string value = argv[++i];
        if (const auto path = targets.paths.find(option); path != targets.paths.end())
            *path->second = value;
        else if (const auto number = targets.wholeNumbers.find(option); number != targets.wholeNumbers.end())
            *number->second = wholeNumber(option, value);
        else if (const auto list = targets.repeated.find(option); list != targets.repeated.end())
            list->second->push_back(value);
        else
            throw UsageError("unknown option " + option);
    }
}
