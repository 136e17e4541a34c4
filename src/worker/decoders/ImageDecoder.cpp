// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/decoders/ImageDecoder.h"

#include "worker/decoders/JpegDecoder.h"
#include "worker/decoders/PngDecoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace resource {

namespace {

const char* const formatsRead = "the game reads PNG and JPEG images";

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    const char* format;
};

using namespace std::string_view_literals;

// Formats a player may drop in that the game does not read, told by the
// bytes their own readers look for first.
const Signature others[] = {
    {0, "GIF87a"sv, "GIF"},
    {0, "GIF89a"sv, "GIF"},
    {0, "BM"sv, "BMP"},
    {0, "8BPS"sv, "Photoshop (PSD)"},
    {0, "#?RADIANCE\n"sv, "Radiance HDR"},
    {0, "#?RGBE\n"sv, "Radiance HDR"},
    {0, "\x53\x80\xF6\x34"sv, "Softimage PIC"},
    {8, "WEBPVP8"sv, "WebP"},
    {0, "II*\0"sv, "TIFF"},
    {0, "MM\0*"sv, "TIFF"},
    {0, "qoif"sv, "QOI"},
    {0, "\xFF\x0A"sv, "JPEG XL"},
    {4, "JXL \r\n\x87\n"sv, "JPEG XL"},
    {4, "jP  \r\n\x87\n"sv, "JPEG 2000"},
    {4, "ftypavif"sv, "AVIF"},
    {4, "ftypheic"sv, "HEIF"},
    {0, "P1"sv, "PBM"},
    {0, "P4"sv, "PBM"},
    {0, "P2"sv, "PGM"},
    {0, "P5"sv, "PGM"},
    {0, "P3"sv, "PPM"},
    {0, "P6"sv, "PPM"},
};

bool startsWith(ByteView bytes, const Signature& signature)
{
    return bytes.size() >= signature.offset + signature.bytes.size() &&
           std::equal(signature.bytes.begin(), signature.bytes.end(), bytes.begin() + signature.offset,
                      [](char expected, unsigned char byte) { return static_cast<unsigned char>(expected) == byte; });
}

std::string otherFormat(ByteView bytes)
{
    if (bytes.empty())
        return "empty file";
    for (const Signature& signature : others) {
        if (startsWith(bytes, signature))
            return std::string(signature.format) + " image";
    }
    return "unknown format";
}

} // namespace

DecodedImage decodeImage(ByteView bytes, PixelRoom* room)
{
    if (isPng(bytes))
        return decodePng(bytes, room);
    if (isJpeg(bytes))
        return decodeJpeg(bytes, room);
    DecodedImage image;
    image.refusal = otherFormat(bytes) + "; " + formatsRead;
    return image;
}

} // namespace resource
