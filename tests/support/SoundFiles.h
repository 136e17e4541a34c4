// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sndfile.h>

#include <cstddef>
#include <functional>
#include <vector>

// Sounds the tests drop in: files libsndfile writes, and the few that only
// a damaged or unusual encoder would write, made from them or by hand.

// One sound written by libsndfile through `write`, as its file's bytes.
std::vector<unsigned char> writtenSound(int format, int channels, int rate, const std::function<void(SNDFILE*)>& write);

// Mono silence, which FLAC packs to a few bytes a frame: a long sound in a
// small file.
std::vector<unsigned char> silentFlac(std::size_t frames, int rate);

// A FLAC file as an encoder writing to a pipe leaves it (`ffmpeg -f flac -
// > out.flac`): it could not go back to fill in the length, so its
// STREAMINFO's count of samples stays 0, "unknown".
std::vector<unsigned char> lengthLeftBlank(std::vector<unsigned char> flac);

// One MPEG-1 layer III frame header `count` times over: every one is a
// frame too short for its own side information.
std::vector<unsigned char> mpegFrameHeaders(std::size_t count);
