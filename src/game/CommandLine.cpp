// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

bool isVersion(const std::string& argument)
{
    return argument == "--version" || argument == "-V";
}

// The installed game's launcher plays from a folder it makes at each start
// and names the one the player's own files go into; a clone or an unpacked
// zip plays from the folder the player put them in.
fs::path ownFilesFolder(const fs::path& playFolder)
{
    // A variable that is set but empty counts as not set; otherwise the help would name a bare
    // relative res folder.
    const char* own = std::getenv("KORVANDI_OWN_FILES");
    return own != nullptr && *own != '\0' ? fs::path(own) : playFolder;
}

void printHelp(std::ostream& out)
{
    // With an error code the call does not throw where the current folder is gone or cannot be
    // read, and the help is still printed, with a dot for the folder.
    std::error_code unreadable;
    fs::path play = fs::current_path(unreadable);
    if (unreadable)
        play = ".";
    const fs::path own = ownFilesFolder(play) / "res";
    // KORVANDI_VERSION has to be a string literal, since the compiler joins it to the text on
    // either side.
    out << "Korvandi " KORVANDI_VERSION ", a side-scrolling platform game: carry the bag of sand\n"
           "through the desert to the finish post while a flying monster punches it.\n"
           "\n"
           "Usage: korvandi [--help | --version]\n"
           "  -h, --help     print this help and exit\n"
           "  -V, --version  print the version and exit\n"
           "\n"
           "Keys: Right and Left arrow walk, Z jumps, X punches, Escape quits.\n"
           "\n"
           "It plays from the res folder in "
        << play.u8string()
        << ".\n"
           "Your own files go into "
        << own.u8string()
        << ":\n"
           "images (PNG, JPEG) into textures, fonts into fonts, sounds into audio/sounds\n"
           "and the music as audio/music/level1.wav. A file named like one of the game's\n"
           "own without its extension replaces it: tomblin.jpg takes the place of the\n"
           "hero's tomblin.png, and one line names both.\n";
}

} // namespace

// All the arguments are looked through before any is answered, so "--help --fast" prints no help,
// names --fast and returns 2. With "-V -h" both are known and the first one decides: the version
// is printed.
std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty())
        return std::nullopt;
    const auto unknown = std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return !isHelp(argument) && !isVersion(argument);
    });
    if (unknown != arguments.end()) {
        err << "korvandi: unknown argument \"" << *unknown << "\"; korvandi --help lists the options" << std::endl;
        return 2;
    }
    if (isHelp(arguments.front()))
        printHelp(out);
    else
        out << "korvandi " KORVANDI_VERSION "\n";
    // Text may wait in the stream's buffer, so a full disk or a closed output may show only once
    // it is flushed. The test also catches a write that failed earlier, as the stream keeps its
    // failed state.
    if (!out.flush()) {
        err << "korvandi: cannot write to the standard output" << std::endl;
        return 1;
    }
    return 0;
}
