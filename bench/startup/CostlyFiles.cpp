// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the files that once cost the game most to drop in, and the
// heaviest ones it still admits, into a folder, for the start-up
// benchmark to time the first frame with each one in the tree:
//   korvandi_costly_files DIR
// Each file's name says where it goes: texture-, font- or sound- and the
// kind of file.

#include "JpegFiles.h"
#include "PngFiles.h"
#include "SoundFiles.h"
#include "TestFiles.h"
#include "shared/ResourceLimits.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: korvandi_costly_files DIR" << std::endl;
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    const auto put = [&dir](const std::string& name, const Bytes& bytes) { writeBytes(dir / name, bytes); };
    // Refused now, each with one line.
    put("texture-one-dc-scan.jpg", paddedTo(oneDcScanCmyk(4096), jpegBytesFor4096Squared));
    put("texture-100-scans.jpg", paddedTo(nearlyEmptyScans(4096, 100), jpegBytesFor4096Squared));
    for (const char* font : {"zigzag.ttf", "zigzag-subrs.otf", "endless-subrs.otf"})
        fs::copy_file(testFont(font), dir / ("font-" + std::string(font)), fs::copy_options::overwrite_existing);
    put("sound-eleven-minutes-of-silence.flac", silentFlac(48000 * 660, 48000));
    put("sound-mpeg-frame-headers.wav", mpegFrameHeaders(16384));
    // The heaviest of their kinds that still load; the image, in ones, is
    // what the store's budget is spent in (budget-curves.sh).
    put("texture-budget-sized.png", packedGreyPng(4096, 4096));
    put("texture-largest-progressive.jpg", encodeJpeg({"colour", Colour::YCbCr, 1, 1, true}, 4096, 4096));
    fs::copy_file(testFont("distressed.ttf"), dir / "font-distressed.ttf", fs::copy_options::overwrite_existing);
    put("sound-longest-effect.flac", silentFlac(resource::mostSoundEffectBytes / 2, 48000));
    put("sound-streamed.flac", lengthLeftBlank(silentFlac(48000 * 10, 48000)));
    return 0;
}
