// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's arguments, one row each, on the real binary. It answers before
// it opens a window, so it runs here without an X display: a row that
// reached the window would end with "no X display" and exit code 1.

#include "ChildProcess.h"
#include "GameSession.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {
namespace {

const std::string version = KORVANDI_E2E_VERSION;
const std::string unknown = "korvandi: unknown argument \"{}\"; korvandi --help lists the options\n";

struct Row {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    // Pieces the standard output holds, "{dir}" standing for the folder the
    // game was started in; none: it stays empty.
    std::vector<std::string> output;
    // The whole standard error, "{}" standing for the argument it names.
    std::string error;
    std::string named;
    std::map<std::string, std::string> environment;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// What --help must say, with the folder the player's own files go into.
std::vector<std::string> help(const std::string& ownFiles = "{dir}")
{
    return {"Korvandi " + version + ", a side-scrolling platform game",
            "-h, --help",
            "-V, --version",
            "Right and Left arrow walk, Z jumps, X punches, Escape quits.",
            "It plays from the res folder in {dir}.\n",
            "Your own files go into " + ownFiles + "/res:\n",
            "audio/music/level1.wav"};
}

std::vector<Row> rows()
{
    const std::vector<std::string> versionLine = {"korvandi " + version + "\n"};
    const std::string launchers = "/home/player/.local/share/korvandi";
    return {
        {"Help", {"--help"}, 0, help(), "", "", {}},
        {"ShortHelp", {"-h"}, 0, help(), "", "", {}},
        {"HelpNamesTheLaunchersFolder", {"--help"}, 0, help(launchers), "", "", {{"KORVANDI_OWN_FILES", launchers}}},
        {"Version", {"--version"}, 0, versionLine, "", "", {}},
        {"ShortVersion", {"-V"}, 0, versionLine, "", "", {}},
        {"TheFirstKnownOptionDecides", {"--version", "--help"}, 0, versionLine, "", "", {}},
        {"UnknownOption", {"--fullscreen"}, 2, {}, unknown, "--fullscreen", {}},
        {"LowerCaseV", {"-v"}, 2, {}, unknown, "-v", {}},
        {"PlainWord", {"level2"}, 2, {}, unknown, "level2", {}},
        {"EmptyArgument", {""}, 2, {}, unknown, "", {}},
        {"UnknownAfterHelp", {"--help", "--verbose"}, 2, {}, unknown, "--verbose", {}},
        {"OptionWithAValue", {"--help=all"}, 2, {}, unknown, "--help=all", {}},
    };
}

std::string replaced(std::string text, const std::string& mark, const std::string& by)
{
    if (const auto at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), by);
    return text;
}

class CommandLineTest : public ::testing::TestWithParam<Row> {};

TEST_P(CommandLineTest, AnswersBeforeAnyWindowOpens)
{
    const Row& row = GetParam();
    const TempDir dir;
    const fs::path play = dir.path() / "play";
    fs::create_directory(play);
    std::map<std::string, std::string> environment = {{"DISPLAY", ""}, {"KORVANDI_OWN_FILES", ""}};
    for (const auto& [name, value] : row.environment)
        environment[name] = value;
    std::vector<std::string> argv = {gameExecutable().string()};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());

    ChildProcess game(argv, play, environmentWith(environment), dir.path() / "stdout", dir.path() / "stderr");
    const auto status = game.waitExit(patience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == row.exitCode) << status->describe();

    const std::string out = readFile(dir.path() / "stdout");
    const std::string folder = fs::canonical(play).string();
    for (const std::string& piece : row.output)
        EXPECT_NE(out.find(replaced(piece, "{dir}", folder)), std::string::npos)
            << "no \"" << piece << "\" in the output:\n"
            << out;
    if (row.output.empty()) {
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(readFile(dir.path() / "stderr"), replaced(row.error, "{}", row.named));
}

INSTANTIATE_TEST_SUITE_P(, CommandLineTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

} // namespace
} // namespace e2e
