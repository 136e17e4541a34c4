// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/Audio/SoundBuffer.hpp>

#include <filesystem>
#include <string>

namespace resource {

// Loads a sound effect as sf::SoundBuffer::loadFromFile does, from any
// format SFML reads, except a file that opens but holds no samples (SFML
// 2.5 reads those through the first element of an empty vector) or claims
// more than it can hold (the buffer sets them all aside first). Returns
// why the file was refused, or the empty string; where SFML cannot open
// the file it has said why itself. A refused file leaves the buffer empty.
std::string loadSoundBuffer(sf::SoundBuffer& buffer, const std::filesystem::path& file);

} // namespace resource
