// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// What a resource file may ask of the game, checked against what its
// decoder's header read reports, before the body is decoded. Each check
// returns the reason to skip the file, or the empty string when it may load.
namespace resource {

// Up to this much a decoder may fill for any file. Beyond it, the file
// must hold at least one byte for every maximumCompression bytes decoded.
// Art and sound with any detail pack far less (the game's own art at most
// 60 to 1); only a flat colour or silence comes near, as deflate's limit is
// about 1032 to 1, while a header that lies about its size, or a bomb built
// to be small, claims far more. This keeps a file under 64 KiB to at most
// 64 MiB decoded.
constexpr std::uint64_t freeDecodeBytes = 32u << 20;
constexpr std::uint64_t maximumCompression = 1024;

bool decodesBeyondFile(std::uint64_t decodedBytes, std::uintmax_t fileSize);

// Images are decoded to 8-bit RGBA, the form sf::Image holds.
constexpr unsigned imageBytesPerPixel = 4;

// However well its file packs, no image decodes to more than this. A flat
// colour packs near deflate's limit, so the rule above alone lets a 1 MiB
// PNG claim 16384 x 16384: measured, 7 s and 2 GiB, as the pixels are held
// twice on their way to the graphics driver, which keeps its own copy.
// 4096 x 4096 is far beyond the game's art and its 800 x 800 window.
constexpr std::uint64_t mostImageBytes = 64u << 20;

// An image no side of which is beyond the largest texture the graphics
// driver takes, of at most mostImageBytes, and whose RGBA pixels its file
// can hold.
std::string imageRefusal(unsigned width, unsigned height, unsigned largestTexture, std::uintmax_t fileSize);

// A progressive JPEG is decoded once per scan: a real encoder writes ten
// or so, a file built to be slow thousands.
constexpr int mostJpegScans = 100;

// Sample rates beyond the highest any recording uses: a stream sets aside
// a second of samples at the rate it plays.
constexpr unsigned highestSampleRate = 384000;
// OpenAL, and so SFML, plays at most 7.1 sound.
constexpr unsigned mostChannels = 8;

// SFML 2.5 plays mono, stereo and the layouts OpenAL names for 4, 6, 7 and
// 8 channels (quad, 5.1, 6.1, 7.1); for 3 or 5 it has no format, and a
// buffer or stream of them fails with a message of SFML's own.
bool playableChannels(unsigned channels);

// A sound's layout as its decoder reports it: playable channels at 1 to
// highestSampleRate Hz.
std::string soundFormatRefusal(unsigned channels, unsigned sampleRate);

// libsndfile reads a sound's header in about a millisecond, a track of
// five minutes in any format it writes included, the file's bytes being
// in memory or its file open already. Past this, it is stuck on damaged
// data: version 1.2.0 loops for ever, reading nothing more, on a WAVE LIST
// chunk whose sizes wrap its count. The game goes on without the sound;
// each such file holds up the level's first frame by this much.
constexpr std::chrono::milliseconds longestSoundOpen{500};

// A sound effect is decoded whole into 16-bit samples; frames is the
// count its decoder reports.
std::string soundSizeRefusal(std::uint64_t frames, unsigned channels, std::uintmax_t fileSize);

// SFML draws a glyph into its font's page texture, a 128-pixel square at
// first, which it doubles, up to the largest texture, until the glyph
// fits: one glyph drawn far outside its em square turns a line of text
// into hundreds of megabytes. Glyphs are measured at the status text's
// size, SFML's default; a real font's stay within about one em. A glyph
// that fits an empty first page never makes it grow on its own: SFML pads
// the bitmap by a pixel on each side, starts the first row at 3 and makes
// a row a tenth taller than the glyph, and grows the page while that row
// would reach its bottom edge or the glyph its right one. So a glyph may
// be up to 111 pixels tall (3 + 113 + 11 < 128) and 125 wide; the smaller
// bound holds for both sides.
constexpr unsigned glyphCheckSize = 30;
constexpr unsigned largestGlyphSide = 111;

// A glyph's rendered bitmap, as SFML would upload it.
std::string glyphRefusal(char character, unsigned width, unsigned height);

// The work of drawing a glyph, measured on its unhinted outline at
// glyphCheckSize before it is hinted or rendered: its points, and the
// length of its edges in pixels (each segment's, or each curve's control
// polygon's, horizontal plus vertical run). With FreeType 2.12.1 here a
// point costs about 70 ns to render and 120 (TrueType) to 300 ns (CFF,
// whose charstrings run again) to autohint as SFML asks, and a pixel of
// edge about 36 ns to render: measured on tests/support/make-test-fonts.py's
// zig-zags and distressed font. Real fonts need far less: the 95 printable
// glyphs of Quicksand, DejaVu Sans, Nimbus Sans (CFF), WenQuanYi Micro Hei
// and Noto Sans CJK (CFF) have at most 105 points and 297 px of edge each,
// at most 3,468 points and 9,829 px together; the distressed font, hundreds
// of short edges a glyph, 662 points and 303 px, 43,903 and 19,912
// together. A font at both totals is checked in 44 ms (TrueType) and 92 ms
// (CFF), one refused at them in at most 132 ms. An outline is counted once
// loaded, and FreeType holds at most 32,767 points; it grows a CFF outline
// 8 points at a time, so that one of 28,800 cost 35 to 55 ms to load
// (under AddressSanitizer one of 9,600 costs 390 ms).
struct GlyphWork {
    std::uint64_t points = 0;
    std::uint64_t edgePixels = 0;
};
constexpr std::uint64_t mostGlyphPoints = 4000;
constexpr std::uint64_t mostGlyphEdgePixels = 10000;
constexpr std::uint64_t mostFontPoints = 200000;
constexpr std::uint64_t mostFontEdgePixels = 500000;

// One printable glyph's outline, then the printable glyphs' together.
std::string glyphWorkRefusal(char character, GlyphWork work);
std::string fontWorkRefusal(GlyphWork work);

// Outlines bound what drawing costs, but not what it costs FreeType to
// run a font's charstrings to make them: CFF and Type 1 subroutines may
// nest 16 deep, and a 2 KiB font whose each level calls the next forty
// times draws nothing for ever. The check runs on a thread of its own and
// is given up on past this; the real fonts above take 2 to 10 ms.
constexpr std::chrono::milliseconds longestFontCheck{250};

} // namespace resource
