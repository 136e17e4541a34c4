// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a line of the game's holds of a file's name or a library's words:
// nothing that a terminal takes as a command.

#include "shared/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::string line;
};

class PrintableText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrintableText, EscapesWhatATerminalWouldObey)
{
    EXPECT_EQ(printableText(GetParam().text), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableText,
    ::testing::Values(TextCase{"AsciiAsItIs", "bag_0.png: 3 x 4 \\ ok", "bag_0.png: 3 x 4 \\ ok"},
                      TextCase{"C0ControlsAndDelete", std::string("a\nb\tc\rd\x1b[2Je\x7f\0", 14),
                               "a\\nb\\tc\\rd\\x1b[2Je\\x7f\\x00"},
                      // Two, three and four bytes, at the edges of what each may be.
                      TextCase{"WellFormedUtf8AsItIs",
                               "\xc2\xa0\xc3\xa9\xdf\xbf \xe0\xa0\x80\xe2\x82\xac\xed\x9f\xbf\xee\x80\x80"
                               " \xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                               "\xc2\xa0\xc3\xa9\xdf\xbf \xe0\xa0\x80\xe2\x82\xac\xed\x9f\xbf\xee\x80\x80"
                               " \xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
                      // CSI, the 8-bit escape, would clear the screen as ESC [ does.
                      TextCase{"C1Controls",
                               "a\xc2\x9b"
                               "2Jb\xc2\x80\xc2\x9f",
                               "a\\xc2\\x9b2Jb\\xc2\\x80\\xc2\\x9f"},
                      TextCase{"OverlongForms", "\xc0\x9b\xc1\xbf\xe0\x82\x9b\xf0\x80\x82\x9b",
                               "\\xc0\\x9b\\xc1\\xbf\\xe0\\x82\\x9b\\xf0\\x80\\x82\\x9b"},
                      TextCase{"Surrogates", "\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
                      TextCase{"BeyondU10FFFF", "\xf4\x90\x80\x80\xf5\x80\x80\x80\xff",
                               "\\xf4\\x90\\x80\\x80\\xf5\\x80\\x80\\x80\\xff"},
                      TextCase{"StrayContinuation", "a\x80z\xbf", "a\\x80z\\xbf"},
                      // What follows a sequence cut short is read on its own.
                      TextCase{"CutShort", "\xe2\x82z\xf0\x9f\x98 \xc3", "\\xe2\\x82z\\xf0\\x9f\\x98 \\xc3"},
                      TextCase{"CutShortBeforeAWholeOne", "\xe2\xc3\xa9", "\\xe2\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
