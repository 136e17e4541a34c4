// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "JpegFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace {

// The DCT's basis of the highest frequency in both directions at full
// contrast, whose coefficient is 4 x 127, under the 512 that fits 9 bits.
unsigned char finestDetailAt(unsigned x, unsigned y)
{
    const double pi = std::acos(-1.0);
    const auto wave = [pi](unsigned at) { return std::cos((2.0 * (at % 8) + 1) * 7 * pi / 16); };
    return static_cast<unsigned char>(std::lround(128 + 127 * wave(x) * wave(y)));
}

unsigned char sampleAt(const JpegKind& kind, unsigned x, unsigned y, int channel)
{
    if (kind.finest)
        return finestDetailAt(x, y);
    if (kind.flat)
        return static_cast<unsigned char>(60 + 40 * channel);
    const bool square = (x / 8 + y / 8) % 2 == 0;
    switch (channel) {
    case 0:
        return static_cast<unsigned char>(x * 4);
    case 1:
        return static_cast<unsigned char>(y * 5);
    case 2:
        return square ? 220 : 30;
    default:
        return static_cast<unsigned char>(128 + x - y);
    }
}

jpeg_scan_info bandScan(int component, int Ss, int Se, int Ah, int Al)
{
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scan.component_index[0] = component;
    scan.Ss = Ss;
    scan.Se = Se;
    scan.Ah = Ah;
    scan.Al = Al;
    return scan;
}

jpeg_scan_info dcScan(int components)
{
    jpeg_scan_info scan{};
    scan.comps_in_scan = components;
    for (int component = 0; component < components; ++component)
        scan.component_index[component] = component;
    return scan;
}

// One DC scan, then the AC coefficients of each of three components in
// bands, single coefficients first, so that the scans add up to count.
std::vector<jpeg_scan_info> scanScript(int count)
{
    std::vector<jpeg_scan_info> script{dcScan(3)};
    int left = count - 1;
    for (int component = 0; component < 3; ++component) {
        const int bands = std::min(63, left - (2 - component));
        left -= bands;
        for (int band = 0; band < bands; ++band)
            script.push_back(bandScan(component, band + 1, band + 1 == bands ? 63 : band + 1, 0, 0));
    }
    return script;
}

// The DC scan of every component, then each component's AC band sent 8
// bits short, then refined a bit at a time.
std::vector<jpeg_scan_info> refinementScript(int components, int refinements)
{
    std::vector<jpeg_scan_info> script{dcScan(components)};
    constexpr int firstShort = 8;
    for (int component = 0; component < components; ++component)
        script.push_back(bandScan(component, 1, 63, 0, firstShort));
    for (int bit = firstShort; bit > firstShort - refinements; --bit) {
        for (int component = 0; component < components; ++component)
            script.push_back(bandScan(component, 1, 63, bit, bit - 1));
    }
    return script;
}

// Where the marker segment starting at `at` ends: the byte after its length
// field's count.
std::size_t segmentEnd(const std::vector<unsigned char>& jpeg, std::size_t at)
{
    return at + 2 + (std::size_t{jpeg.at(at + 2)} << 8 | jpeg.at(at + 3));
}

} // namespace

std::vector<unsigned char> encodeJpeg(const JpegKind& kind, unsigned width, unsigned height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    const bool cmyk = kind.colour == Colour::Cmyk || kind.colour == Colour::Ycck;
    info.input_components = kind.colour == Colour::Grey ? 1 : cmyk ? 4 : 3;
    // The finest detail goes in as YCbCr, so that every component holds it.
    const J_COLOR_SPACE colour = kind.finest ? JCS_YCbCr : JCS_RGB;
    info.in_color_space = kind.colour == Colour::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : colour;
    jpeg_set_defaults(&info);
    if (kind.colour == Colour::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, kind.finest ? 100 : 90, TRUE);
    info.comp_info[0].h_samp_factor = kind.horizontal;
    info.comp_info[0].v_samp_factor = kind.vertical;
    info.restart_in_rows = kind.restartRows;
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    if (kind.progressive)
        jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> script;
    if (kind.refinements != 0)
        script = refinementScript(info.num_components, kind.refinements);
    if (kind.scans != 0)
        script = scanScript(kind.scans);
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t{width} * info.input_components);
    while (info.next_scanline < height) {
        for (unsigned x = 0; x < width; ++x) {
            for (int c = 0; c < info.input_components; ++c)
                row[x * info.input_components + c] = sampleAt(kind, x, info.next_scanline, c);
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<unsigned char> keepingScans(const std::vector<unsigned char>& jpeg, int scans)
{
    // Segments follow the start marker. The coded data after a scan's
    // header holds 0xFF only before 0x00 (a stuffed byte) or a restart
    // marker, so the next marker of another kind ends the scan.
    std::size_t at = 2;
    int seen = 0;
    while (at + 1 < jpeg.size() && jpeg[at + 1] != 0xD9) {
        const bool scan = jpeg[at + 1] == 0xDA;
        if (scan && seen == scans) {
            std::vector<unsigned char> kept(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
            kept.insert(kept.end(), {0xFF, 0xD9});
            return kept;
        }
        at = segmentEnd(jpeg, at);
        if (!scan)
            continue;
        ++seen;
        while (at + 1 < jpeg.size() &&
               !(jpeg[at] == 0xFF && jpeg[at + 1] != 0x00 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
            ++at;
    }
    throw std::invalid_argument("the file has no more than " + std::to_string(scans) + " scans");
}

std::vector<unsigned char> oneDcScanCmyk(unsigned side)
{
    return keepingScans(encodeJpeg({"oneDcScan", Colour::Cmyk, 1, 1, true, 0, 0, true, true}, side, side), 1);
}

std::vector<unsigned char> nearlyEmptyScans(unsigned side, int scans)
{
    return encodeJpeg({"nearlyEmptyScans", Colour::YCbCr, 1, 1, false, 0, scans, true, true}, side, side);
}

std::vector<unsigned char> arithmeticRefinements(Colour colour, unsigned side, int refinements)
{
    JpegKind kind{"arithmeticRefinements", colour};
    kind.arithmetic = true;
    kind.finest = true;
    kind.refinements = refinements;
    return encodeJpeg(kind, side, side);
}

std::vector<unsigned char> paddedTo(const std::vector<unsigned char>& jpeg, std::size_t size)
{
    std::vector<unsigned char> comments;
    std::size_t left = size - std::min(size, jpeg.size());
    while (left > 0) {
        // A segment is its marker, a length of at most 65535 that counts
        // itself, and that less 2 bytes; none may be left under 4 bytes.
        std::size_t segment = std::min<std::size_t>(left, 65537);
        if (left - segment != 0 && left - segment < 4)
            segment -= 4;
        if (segment < 4)
            throw std::invalid_argument("no comment fits " + std::to_string(left) + " bytes");
        const std::size_t length = segment - 2;
        comments.insert(comments.end(), {0xFF, 0xFE, static_cast<unsigned char>(length >> 8),
                                         static_cast<unsigned char>(length & 0xFF)});
        comments.insert(comments.end(), segment - 4, 'k');
        left -= segment;
    }
    std::vector<unsigned char> padded(jpeg);
    padded.insert(padded.begin() + 2, comments.begin(), comments.end());
    return padded;
}
