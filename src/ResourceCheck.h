// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SFML/System/Vector2.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Checks made on a resource file before the media library sees it, where
// SFML 2.5 would hang, crash or exhaust memory on a damaged file. Each
// returns the reason to skip the file, or the empty string when it may load.
namespace resource {

// The size an image claims in its header, for every format SFML decodes
// (JPEG, PNG, BMP, GIF, PSD, PIC, PGM/PPM, HDR and TGA), told apart as its
// decoder tells them; nothing for other files or a header too short to tell.
std::optional<sf::Vector2u> claimedImageSize(const std::filesystem::path& file);

// An image larger than the largest texture could never be shown, and
// decoding one that claims a huge size takes gigabytes first.
std::string imageTooLarge(const std::filesystem::path& file, unsigned maximumSize);

// An image whose claimed pixels its file is far too small to encode: the
// decoder would set aside memory for all of them first, and spend seconds
// filling them, for a file of a few hundred bytes.
std::string imageTooDense(const std::filesystem::path& file);

// A font any of whose printable ASCII glyphs is more than 8 em wide or
// tall: SFML would set aside page textures of up to hundreds of megabytes
// to draw a line of text with it.
std::string glyphTooLarge(const std::filesystem::path& file);

// The whole gate for one kind of asset: why the file must not reach SFML's
// loader for that kind, or the empty string. The asset store calls these,
// and so do the fuzz targets, so what is fuzzed is what the game runs.
std::string textureRefusal(const std::filesystem::path& file, unsigned maximumSize);
std::string fontRefusal(const std::filesystem::path& file);

} // namespace resource
