// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/ResourceLimits.h"

#include <algorithm>

namespace resource {

// Turns the resource limits into checks, budgets and the sentences that explain a refusal. Nothing
// here keeps state, so the order of checks is the caller's, except inside a function, where the
// first limit passed gives the reason. Images and sounds share decodesBeyondFile, which weighs
// decoded bytes against the file's size, after their own steps have kept the byte count from
// wrapping.
bool decodesBeyondFile(std::uint64_t decodedBytes, std::uintmax_t fileSize)
{
    // Dividing the decoded size, not multiplying the file's, cannot overflow. For 64 MiB decoded
    // the quotient is 65536: a file of 65536 bytes passes, one of 65535 does not.
    return decodedBytes > freeDecodeBytes && decodedBytes / maximumCompression > fileSize;
}

std::string fileSizeRefusal(std::uintmax_t fileSize)
{
    if (fileSize <= largestFile)
        return "";
    return "file of " + std::to_string(fileSize) + " bytes is larger than the game reads (" +
           std::to_string(largestFile >> 20) + " MiB)";
}

std::optional<std::uint64_t> imageBytes(std::uint64_t width, std::uint64_t height)
{
    if (width > mostImageSide || height > mostImageSide)
        return std::nullopt;
    // With each side at most 2^24, the product is at most 2^24 * 2^24 * 4 = 2^50, well within 64
    // bits.
    return width * height * imageBytesPerPixel;
}

std::string imageRefusal(unsigned width, unsigned height, std::uintmax_t fileSize)
{
    const std::string size = "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    const std::optional<std::uint64_t> bytes = imageBytes(width, height);
    // A missing value means a side was too long, and gets the same words as too many bytes. 4096 x
    // 4096 comes to exactly 64 MiB and passes; 4096 x 4097 does not.
    if (!bytes || *bytes > mostImageBytes)
        return size + " is more than the game decodes (" + std::to_string(mostImageBytes >> 20) + " MiB of pixels)";
    if (decodesBeyondFile(*bytes, fileSize))
        return size + " cannot be held in a file of " + std::to_string(fileSize) + " bytes";
    return "";
}

std::uint64_t jpegWorkingBytes(std::uint64_t pixelBytes, std::uintmax_t fileBytes)
{
    // The larger of the two, not their sum, since file and pixels are not held together. 64 MiB of
    // pixels from a 5 MiB file leave 168 - 64 = 104 MiB.
    const std::uint64_t held = std::max<std::uint64_t>(pixelBytes, fileBytes);
    // Nothing, to libjpeg, is no ceiling at all.
    return held < mostJpegDecodeBytes ? mostJpegDecodeBytes - held : 1;
}

std::string jpegWorkRefusal(const JpegWork& work, std::uintmax_t fileSize)
{
    if (work.scans > mostJpegScans)
        return "more than " + std::to_string(mostJpegScans) + " scans";
    if (work.scanBlocks > mostJpegScanBlocks)
        return "its scans walk more than " + std::to_string(mostJpegScanBlocks) + " blocks";
    // Held at 0 for small files, as the unsigned difference would otherwise wrap to a huge
    // allowance. A file of 80 KiB is 16384 bytes beyond the free 64 KiB, which buys 16 Mi
    // positions on top of 32 Mi: 48 Mi in all.
    const std::uint64_t beyondFree = fileSize > jpegFreePositionsBytes ? fileSize - jpegFreePositionsBytes : 0;
    const std::uint64_t positions = freeJpegArithmeticPositions + jpegArithmeticPositionsPerByte * beyondFree;
    if (work.arithmeticPositions > positions)
        return "its arithmetic-coded scans walk more than " + std::to_string(positions) +
               " coefficient positions, for a file of " + std::to_string(fileSize) + " bytes";
    return "";
}

std::uint64_t fontBytesBudget(std::uintmax_t fileSize)
{
    // Compared by division first, so that a huge file size never reaches the multiplication. A
    // file of 1 MiB gets 8 MiB, one of 100 KiB is raised to freeFontBytes, 4 MiB, and one above 4
    // MiB gets the full 32 MiB.
    const std::uint64_t byFile =
        fileSize > mostFontBytes / fontBytesPerFileByte ? mostFontBytes : fileSize * fontBytesPerFileByte;
    return std::max(freeFontBytes, byFile);
}

std::int32_t glyphReach(std::int32_t unitsPerEm)
{
    // The clamp comes before the multiplication, so any input gives a product of at most 4 * 16384
    // = 65536. 1000 units per em reach 4000, 2048 reach 8192, and 16384 are cut to mostGlyphReach.
    return std::min(glyphReachEms * std::clamp(unitsPerEm, fewestUnitsPerEm, mostUnitsPerEm), mostGlyphReach);
}

bool playableChannels(unsigned channels)
{
    return channels >= 1 && channels <= mostChannels && channels != 3 && channels != 5;
}

std::string soundFormatRefusal(unsigned channels, unsigned sampleRate)
{
    if (playableChannels(channels) && sampleRate >= 1 && sampleRate <= highestSampleRate)
        return "";
    return "sound of " + std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
           " Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to " + std::to_string(highestSampleRate) + " Hz";
}

std::string soundSizeRefusal(std::uint64_t frames, unsigned channels, std::uintmax_t fileSize)
{
    if (frames == 0)
        return "sound holds no samples";
    // A claimed count may be anything up to 2^63.
    const std::uint64_t most = UINT64_MAX / 2 / mostChannels;
    // Up to `most` frames the product fits in 64 bits for as many as mostChannels channels. Beyond
    // it the count becomes UINT64_MAX, which is then also the number the refusal prints.
    const std::uint64_t bytes = frames > most ? UINT64_MAX : frames * channels * 2;
    if (!decodesBeyondFile(bytes, fileSize))
        return "";
    return "sound claims " + std::to_string(bytes) + " bytes of samples, more than a file of " +
           std::to_string(fileSize) + " bytes can hold";
}

std::string soundEffectRefusal(std::uint64_t frames, unsigned channels)
{
    // The limit is divided down to frames, so a claimed count is never multiplied. At least one
    // channel is assumed, which keeps 0 from being a divisor. For stereo the most is 25165824 / 2
    // / 2 = 6291456 frames.
    if (frames <= mostSoundEffectBytes / 2 / std::max(channels, 1u))
        return "";
    return "sound is longer than a sound effect may be (" + std::to_string(mostSoundEffectBytes >> 20) +
           " MiB of samples)";
}

std::string glyphRefusal(char character, unsigned width, unsigned height)
{
    if (width <= largestGlyphSide && height <= largestGlyphSide)
        return "";
    return "glyph of '" + std::string(1, character) + "' is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels at " + std::to_string(glyphCheckSize) + " px (at most " + std::to_string(largestGlyphSide) + ")";
}

namespace {

// Shared by the single glyph's check and the whole font's, which differ in limits and in `what`,
// the start of the sentence up to its verb. Points are compared first, so work beyond both limits
// is reported by its points alone.
std::string workRefusal(const std::string& what, GlyphWork work, GlyphWork most)
{
    if (work.points > most.points)
        return what + " " + std::to_string(work.points) + " points (at most " + std::to_string(most.points) + ")";
    if (work.edgePixels > most.edgePixels)
        return what + " " + std::to_string(work.edgePixels) + " pixels of edges at " + std::to_string(glyphCheckSize) +
               " px (at most " + std::to_string(most.edgePixels) + ")";
    return "";
}

} // namespace

std::string glyphWorkRefusal(char character, GlyphWork work)
{
    return workRefusal("glyph of '" + std::string(1, character) + "' has", work,
                       {mostGlyphPoints, mostGlyphEdgePixels});
}

std::string fontWorkRefusal(GlyphWork work)
{
    return workRefusal("the printable glyphs have", work, {mostFontPoints, mostFontEdgePixels});
}

// Only words the refusal: whether the budget is spent is for the caller to know.
std::string storeBudgetRefusal()
{
    return "the store's budget of " + std::to_string(mostStoreBytes >> 20) +
           " MiB for all files together is spent by the files before it";
}

} // namespace resource
