// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/System/Vector2.hpp>

#include <filesystem>
#include <optional>
#include <string>

// Checks made on a resource file before the media library sees it, where
// SFML 2.5 would hang, crash or exhaust memory on a damaged file. Each
// returns the reason to skip the file, or the empty string when it may load.
namespace resource {

// Only regular files are loaded: SFML's decoders spin forever on a
// directory and block on a pipe.
std::string notRegularFile(const std::filesystem::path& file);

// The size an image claims in its header, for PNG, GIF, JPEG and BMP;
// nothing for other formats or a header too short to tell.
std::optional<sf::Vector2u> claimedImageSize(const std::filesystem::path& file);

// An image larger than the largest texture could never be shown, and
// decoding one that claims a huge size takes gigabytes first.
std::string imageTooLarge(const std::filesystem::path& file, unsigned maximumSize);

// A RIFF/WAVE file must carry a "fmt " chunk with non-zero channels, rate
// and block alignment before its "data" chunk: SFML divides by the sample
// size it reads there. Files of other formats pass unchecked.
std::string brokenWave(const std::filesystem::path& file);

} // namespace resource
