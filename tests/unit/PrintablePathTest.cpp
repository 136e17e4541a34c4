// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A path in a message is one line whatever its name, and two names never
// print alike.
#include "PrintablePath.h"

#include <gtest/gtest.h>

namespace {

// Feeds paths to printablePath and compares the answer with text written out by hand. Each Named
// pairs a path with that text and a label, which serves both as the test's name and as what a
// failure shows for the parameter. Control bytes and backslashes must come back escaped; spaces,
// quotes and the bytes above 0x7f used here must come back as they went in.
struct Named {
    const char* name;
    std::string path;
    std::string printed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Named's own namespace.
void PrintTo(const Named& named, std::ostream* out)
{
    *out << named.name;
}

class PrintedPath : public ::testing::TestWithParam<Named> {};

TEST_P(PrintedPath, IsEscaped)
{
    EXPECT_EQ(printablePath(GetParam().path), GetParam().printed);
}

// ControlByteAfterDigits splits its literal because a hex escape swallows every hex digit after
// it: "\x012" would be one character, not byte 1 and a '2'.
INSTANTIATE_TEST_SUITE_P(Names, PrintedPath,
                         ::testing::Values(Named{"Plain", "res/fonts/quicksand.ttf", "res/fonts/quicksand.ttf"},
                                           Named{"SpacesAndPunctuation", "res/a b~!$'\".png", "res/a b~!$'\".png"},
                                           Named{"Newline", "res/bad\nname.png", "res/bad\\nname.png"},
                                           Named{"TabAndCarriageReturn", "a\tb\rc", "a\\tb\\rc"},
                                           Named{"EscapeAndBell", "\x1b[2J\a.png", "\\x1b[2J\\x07.png"},
                                           Named{"Delete", "a\x7f", "a\\x7f"},
                                           Named{"ControlByteAfterDigits",
                                                 std::string("1\x01"
                                                             "2"),
                                                 "1\\x012"},
                                           // A real backslash and n is not a newline.
                                           Named{"Backslash", "a\\nb", "a\\\\nb"},
                                           Named{"Utf8", "res/\xc3\xa9t\xc3\xa9.png", "res/\xc3\xa9t\xc3\xa9.png"},
                                           Named{"BytesNotUtf8", "\xff\xfe.wav", "\xff\xfe.wav"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
