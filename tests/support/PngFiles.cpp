// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PngFiles.h"

#include <png.h>

#include <stdexcept>
#include <string>

namespace {

void appendTo(png_structp png, png_bytep data, std::size_t length)
{
    auto& out = *static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

void flushNothing(png_structp) {}

// Stored: a gradient, at compression level 0. Packed: one flat grey, at 9,
// with a comment of `comment` bytes.
std::vector<unsigned char> greyPng(unsigned width, unsigned height, bool packed, std::size_t comment = 0)
{
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng cannot write the test image");
    }
    png_set_write_fn(png, &out, appendTo, flushNothing);
    png_set_compression_level(png, packed ? 9 : 0);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::string text(comment, ' ');
    png_text note{};
    note.compression = PNG_TEXT_COMPRESSION_NONE;
    note.key = const_cast<char*>("Comment");
    note.text = text.data();
    note.text_length = text.size();
    if (comment > 0)
        png_set_text(png, info, &note, 1);
    png_write_info(png, info);
    std::vector<png_byte> row(width);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            row[x] = static_cast<png_byte>(packed ? 128 : x + y);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

std::vector<unsigned char> storedGreyPng(unsigned width, unsigned height)
{
    return greyPng(width, height, false);
}

std::vector<unsigned char> packedGreyPng(unsigned width, unsigned height)
{
    // The comment makes the file hold a byte for every 1024 of its pixels,
    // as the limits ask of one this large.
    const std::size_t least = std::size_t{width} * height * 4 / 1024;
    const std::size_t bare = greyPng(width, height, true).size();
    return greyPng(width, height, true, bare < least ? least - bare : 0);
}
