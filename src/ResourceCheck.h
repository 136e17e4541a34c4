// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

// Checks made on a resource file before the media library sees it, where
// SFML 2.5 would hang, crash or exhaust memory on a damaged file. Each
// returns the reason to skip the file, or the empty string when it may load.
namespace resource {

// A RIFF/WAVE file must carry a "fmt " chunk with non-zero channels, rate
// and block alignment before its "data" chunk: SFML divides by the sample
// size it reads there. Its rate and channels must be ones that can play:
// sf::Music sets aside a second of samples at whatever rate is claimed.
// The chunks are walked as SFML walks them. Files of other formats pass
// unchecked.
std::string brokenWave(const std::filesystem::path& file);

// A sound buffer sets aside, and clears, memory for every sample the data
// chunk claims before it reads one: a file of a few hundred bytes claiming
// gigabytes costs gigabytes. (A stream, the music, reads what is there.)
std::string waveDataBeyondFile(const std::filesystem::path& file);

// The whole gate for one kind of asset: why the file must not reach SFML's
// loader for that kind, or the empty string. The asset store and the music
// player call these, and so do the fuzz targets, so what is fuzzed is what
// the game runs.
std::string soundRefusal(const std::filesystem::path& file);
std::string musicRefusal(const std::filesystem::path& file);

} // namespace resource
