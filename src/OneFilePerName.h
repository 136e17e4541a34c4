// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A folder may hold two files of one name, the game's tomblin.png and the
// player's tomblin.jpg beside it, where the store keeps one asset. Which
// one it takes must not depend on the order the folder lists them in, and
// the player must hear of the other.

// The files of one folder with one file per name, in listing order, and a
// line for each name that more than one shared.
struct FilesTaken {
    std::vector<std::filesystem::path> files;
    std::vector<std::string> lines;
};

// Of the files that share a name, a file the game does not ship goes before
// one it does, as the player's takes the place of the game's; among equals
// the first by file name.
FilesTaken oneFilePerName(const std::vector<std::filesystem::path>& files,
                          const std::function<bool(const std::filesystem::path&)>& shipped);

// Whether the file, by its path from the game's working directory, is one
// the game ships (packaging/shipped-resources.txt and the font).
bool shippedWithTheGame(const std::filesystem::path& file);

// Those paths, generic and from the working directory; the list is written
// into the build from the shipped list.
const std::vector<std::string>& shippedResources();
