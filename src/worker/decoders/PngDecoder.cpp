// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/decoders/PngDecoder.h"

#include "shared/ResourceLimits.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace resource {

namespace {

// What libpng reads from, and where its error handler leaves the reason
// before it jumps back.
struct Source {
    ByteView bytes;
    std::size_t at = 0;
    char error[200] = "";
};

void readFromMemory(png_structp png, png_bytep out, std::size_t count)
{
    Source& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (count > source.bytes.size() - source.at)
        png_error(png, "data is cut short");
    std::memcpy(out, source.bytes.data() + source.at, count);
    source.at += count;
}

void fail(png_structp png, png_const_charp message)
{
    Source& source = *static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source.error, sizeof source.error, "%s", message);
    png_longjmp(png, 1);
}

// libpng's warnings are passed over: most are of chunks the decoder skips
// (a text chunk's checksum) or of data after the image; an invalid tRNS
// chunk is one too, and libpng then draws the image opaque, as other
// viewers do. Only libpng's errors refuse a file.
void ignore(png_structp, png_const_charp) {}

// setjmp must not share a scope with an object that needs destruction, so
// these two hold none; each returns false where libpng jumped back.
bool readHeader(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

bool readPixels(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Palettes, grey below 8 bits and transparency keys expanded, 16-bit
    // samples cut to their high byte as stb_image does, grey made RGB and
    // an opaque alpha added where there is none: every kind ends as RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows were set aside for RGBA: never write past them.
    if (png_get_rowbytes(png, info) != std::size_t{imageBytesPerPixel} * png_get_image_width(png, info))
        png_error(png, "rows are not RGBA after the transforms");
    png_read_image(png, rows);
    return true;
}

class ReadStruct {
public:
    explicit ReadStruct(Source& source)
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, fail, ignore)),
          info(png ? png_create_info_struct(png) : nullptr)
    {
    }
    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;

    png_structp png;
    png_infop info;
};

DecodedImage refused(const std::string& reason)
{
    DecodedImage image;
    image.refusal = "PNG image: " + reason;
    return image;
}

} // namespace

bool isPng(ByteView bytes)
{
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

DecodedImage decodePng(ByteView bytes, PixelRoom* room)
{
    Source source{bytes};
    ReadStruct read(source);
    if (!read.info)
        return refused("libpng cannot start");
    png_set_read_fn(read.png, &source, readFromMemory);
    // Only the pixels matter: every chunk but IHDR, PLTE, tRNS, IDAT and IEND
    // is passed over, so no text, profile or unknown chunk is ever inflated
    // or kept.
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Each data chunk's checksum already covers every compressed byte; the
    // zlib stream's own checksum of the inflated rows, a tenth of the
    // decode time, adds nothing to it.
    png_set_option(read.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    if (!readHeader(read.png, read.info))
        return refused(source.error);

    const unsigned width = png_get_image_width(read.png, read.info);
    const unsigned height = png_get_image_height(read.png, read.info);
    DecodedImage image;
    image.refusal = imageRefusal(width, height, bytes.size());
    if (!image.refusal.empty())
        return image;
    std::uint8_t* const pixels = image.makeRoom(room, width, height);
    if (pixels == nullptr)
        return refused(noPixelRoom);
    std::vector<png_bytep> rows(height);
    for (unsigned y = 0; y < height; ++y)
        rows[y] = pixels + std::size_t{y} * width * imageBytesPerPixel;
    if (!readPixels(read.png, read.info, rows.data()))
        return refused(source.error);
    image.width = width;
    image.height = height;
    return image;
}

} // namespace resource
