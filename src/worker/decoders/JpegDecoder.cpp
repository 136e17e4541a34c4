// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/decoders/JpegDecoder.h"

#include "shared/ResourceLimits.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace resource {

namespace {

// The library's error manager, and where its handlers leave the reason
// before they jump back. The manager comes first: the library hands the
// handlers a pointer to it.
struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
};

Failure& failureOf(j_common_ptr info)
{
    return *reinterpret_cast<Failure*>(info->err);
}

[[noreturn]] void fail(j_common_ptr info)
{
    Failure& failure = failureOf(info);
    // The library has no backing store: its words for a coefficient array
    // past max_memory_to_use are "Backing store not supported".
    if (info->err->msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(failure.reason, sizeof failure.reason, "decoding it takes more than %ld MiB of working memory",
                      info->mem->max_memory_to_use >> 20);
    else
        (*info->err->format_message)(info, failure.reason);
    std::longjmp(failure.jump, 1);
}

// Level -1 is a warning: stray bytes before a marker, a bad Huffman code,
// data that ends early. The library would go on with blocks it filled
// itself; the file is refused instead. Other levels are trace messages.
void warn(j_common_ptr info, int level)
{
    if (level < 0)
        fail(info);
}

// What the scans read so far have cost. The progress manager comes first:
// the library hands the monitor a pointer to it.
struct Work {
    jpeg_progress_mgr progress;
    std::uintmax_t fileSize;
    JpegWork sofar;
};

// Called before each step of reading, so also at the start of each scan,
// once its header has named the scan's components.
void countWork(j_common_ptr common)
{
    const auto info = reinterpret_cast<j_decompress_ptr>(common);
    Work& work = *reinterpret_cast<Work*>(info->progress);
    if (info->input_scan_number == work.sofar.scans)
        return;
    work.sofar.scans = info->input_scan_number;
    const auto positions = static_cast<std::uint64_t>(info->Se - info->Ss + 1);
    for (int c = 0; c < info->comps_in_scan; ++c) {
        const jpeg_component_info& component = *info->cur_comp_info[c];
        const std::uint64_t blocks = std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
        work.sofar.scanBlocks += blocks;
        if (info->arith_code)
            work.sofar.arithmeticPositions += blocks * positions;
    }
    {
        // Gone before the jump, which would skip its destructor.
        const std::string reason = jpegWorkRefusal(work.sofar, work.fileSize);
        if (reason.empty())
            return;
        std::snprintf(failureOf(common).reason, sizeof failureOf(common).reason, "%s", reason.c_str());
    }
    std::longjmp(failureOf(common).jump, 1);
}

// SFML's decoder took Adobe's CMYK, stored inverted, as each colour times
// black; the library gives CMYK for both CMYK and YCCK files.
unsigned char timesBlack(unsigned char colour, unsigned char black)
{
    const unsigned product = colour * black + 128u;
    return static_cast<unsigned char>((product + (product >> 8)) >> 8);
}

void cmykToRgba(std::uint8_t* pixels, std::size_t bytes)
{
    for (std::size_t at = 0; at + 4 <= bytes; at += 4) {
        const unsigned char black = pixels[at + 3];
        for (std::size_t colour = at; colour < at + 3; ++colour)
            pixels[colour] = timesBlack(pixels[colour], black);
        pixels[at + 3] = 0xFF;
    }
}

// setjmp must not share a scope with an object that needs destruction, so
// these two hold none; each returns false where the library jumped back.
bool readHeader(jpeg_decompress_struct& info, Failure& failure, Work& work, ByteView bytes)
{
    if (setjmp(failure.jump))
        return false;
    // Creating clears every field but the error manager.
    jpeg_create_decompress(&info);
    info.progress = &work.progress;
    work.fileSize = bytes.size();
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    return true;
}

// A progressive or multi-scan file is read whole, every scan, before the
// first row, and only then are the pixels made room for, so that a file
// refused on the way costs no pixels. Its bytes are the game's file,
// mapped: pages of the system's file cache, which cost the worker nothing
// of its own.
bool readPixels(jpeg_decompress_struct& info, Failure& failure, ByteView bytes, DecodedImage& image, PixelRoom* room,
                std::uint8_t*& pixels)
{
    if (setjmp(failure.jump))
        return false;
    // With no backing store, a coefficient array that would take the
    // library past its ceiling fails before it is allocated.
    info.mem->max_memory_to_use = static_cast<long>(
        jpegWorkingBytes(std::uint64_t{info.image_width} * info.image_height * imageBytesPerPixel, bytes.size()));
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{info.output_width} * imageBytesPerPixel;
    pixels = image.makeRoom(room, info.output_width, info.output_height);
    if (pixels == nullptr) {
        std::snprintf(failure.reason, sizeof failure.reason, "%s", noPixelRoom);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    return true;
}

class Decompress {
public:
    Decompress()
    {
        info.err = jpeg_std_error(&failure.manager);
        failure.manager.error_exit = fail;
        failure.manager.emit_message = warn;
        work.progress.progress_monitor = countWork;
    }
    ~Decompress() { jpeg_destroy_decompress(&info); }
    Decompress(const Decompress&) = delete;
    Decompress& operator=(const Decompress&) = delete;

    jpeg_decompress_struct info{};
    Failure failure{};
    Work work{};
};

DecodedImage refused(const char* reason)
{
    DecodedImage image;
    image.refusal = std::string("JPEG image: ") + reason;
    return image;
}

} // namespace

bool isJpeg(ByteView bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

DecodedImage decodeJpeg(ByteView bytes, PixelRoom* room)
{
    Decompress decompress;
    if (!readHeader(decompress.info, decompress.failure, decompress.work, bytes))
        return refused(decompress.failure.reason);

    DecodedImage image;
    const unsigned width = decompress.info.image_width;
    const unsigned height = decompress.info.image_height;
    image.refusal = imageRefusal(width, height, bytes.size());
    if (!image.refusal.empty())
        return image;
    std::uint8_t* pixels = nullptr;
    if (!readPixels(decompress.info, decompress.failure, bytes, image, room, pixels))
        return refused(decompress.failure.reason);
    if (decompress.info.out_color_space == JCS_CMYK)
        cmykToRgba(pixels, std::size_t{width} * height * imageBytesPerPixel);
    image.width = width;
    image.height = height;
    return image;
}

} // namespace resource
