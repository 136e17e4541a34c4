// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "SoundDecoder.h"

#include <SFML/Audio/SoundStream.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The level's track, decoded as it plays, a second at a time as SFML's own
// music is, whether or not its file tells its length. The file stays open
// for the stream's life; loops start again from its first frame.
class MusicStream : public sf::SoundStream {
public:
    MusicStream() = default;
    ~MusicStream() override;
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Opens a track, checked against the same limits as a sound effect:
    // why it cannot be played, in one line, or the empty string.
    std::string open(const std::filesystem::path& track);

protected:
    bool onGetData(Chunk& data) override;
    void onSeek(sf::Time offset) override;

private:
    std::unique_ptr<resource::SoundReader> reader;
    std::vector<std::int16_t> chunk;
};
