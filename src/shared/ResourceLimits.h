// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What a resource file may ask of the game, checked against what its
// decoder's header read reports, before the body is decoded. Each check
// returns the reason to skip the file, or the empty string when it may load.
namespace resource {

// The sanitizer build runs the decoders 2 to 5 times slower (FreeType's
// CFF outlines up to 10 times): its deadlines are this many times longer.
#ifdef KORVANDI_SANITIZE
constexpr int decoderSlowdown = 5;
#else
constexpr int decoderSlowdown = 1;
#endif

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

// A file is read whole before it is decoded, and held until its decode
// ends: it costs its size in memory on top of what it decodes to. The
// largest file an admitted resource needs is under 70 MiB (a 4096 x 4096
// PNG stored without compression is 64 MiB and its filter bytes; Debian's
// largest CJK fonts are under 30 MiB); a larger one is refused unread.
// The track is read as it plays and may be any size.
constexpr std::uintmax_t largestFile = 128u << 20;

// A file of more than largestFile bytes.
std::string fileSizeRefusal(std::uintmax_t fileSize);

// Images are decoded to 8-bit RGBA, the form sf::Image holds.
constexpr unsigned imageBytesPerPixel = 4;

// However well its file packs, no image decodes to more than this. A flat
// colour packs near deflate's limit, so the rule above alone lets a 1 MiB
// PNG claim 16384 x 16384: measured, 7 s and 2 GiB, as the pixels are held
// twice on their way to the graphics driver, which keeps its own copy.
// 4096 x 4096 is far beyond the game's art and its 800 x 800 window.
constexpr std::uint64_t mostImageBytes = 64u << 20;

// The widest or the tallest an image may be: one row of all the pixels
// mostImageBytes holds. Each side is held to it before the two are
// multiplied, so that no product of a worker's numbers can wrap.
constexpr std::uint64_t mostImageSide = mostImageBytes / imageBytesPerPixel;

// The bytes of an image's RGBA pixels, or none for a side of more than
// mostImageSide: the one place a size in pixels becomes bytes.
std::optional<std::uint64_t> imageBytes(std::uint64_t width, std::uint64_t height);

// An image of at most mostImageBytes whose RGBA pixels its file can hold.
// Whether the graphics driver takes a texture of its size is SFML's to say,
// when the game makes the texture: the decoders run while the window, and
// with it the driver, is still being set up.
std::string imageRefusal(unsigned width, unsigned height, std::uintmax_t fileSize);

// JPEG. A progressive or multi-scan file is read whole before its first
// row: libjpeg keeps every block's 64 coefficients of 2 bytes, 2 bytes a
// pixel for each full-size component (a 4096 x 4096 CMYK file 128 MiB
// beside its 64 MiB of pixels), and each scan walks every block of its
// components, however little it holds.
//
// A real encoder writes 10 to 18 scans, a file built to be slow
// thousands.
constexpr int mostJpegScans = 100;

// What a JPEG's decode holds at once: libjpeg's working memory beside the
// pixels, or beside the file's bytes while its scans are read (the decoder
// lets them go before it makes room for the pixels). Measured on the game
// (peak RSS, textures decoded while the window opens): 121 to 124 MiB
// untouched, 213 MiB with a 4096 x 4096 baseline image, 271 MiB with the
// same as a progressive CMYK file, so beside a decode the rest of the game
// holds about 79 MiB and a peak of 256 MiB leaves some 177 MiB for it; with
// the file of 27 MiB held through the decode as well, 266 MiB. The largest
// ordinary need at 4096 x 4096 is a progressive colour file without
// subsampling (ImageMagick's at quality 90 and above, PIL's and cjpeg's on
// request): 64 MiB of pixels and 96 MiB of coefficients, the game's peak
// 238 MiB. Greyscale and 4:2:0 colour need less; CMYK fits up to about
// 3830 x 3830.
constexpr std::uint64_t mostJpegDecodeBytes = 168u << 20;

// The ceiling that leaves libjpeg's memory manager (its max_memory_to_use)
// beside the pixels and the file.
std::uint64_t jpegWorkingBytes(std::uint64_t pixelBytes, std::uintmax_t fileBytes);

// The blocks the scans walk, each scan its components' blocks, added up.
// libjpeg takes 40 to 115 ns a block in a scan that holds next to nothing
// (this machine, its 8 cores shared and busy): arithmetic-coded refinement
// scans cost most, and a file of 64 KiB holds 100 of them for a 4096 x 4096
// image, 25 Mi blocks, 2.9 to 3.2 s. This many take 0.2 to 0.4 s; with the
// 0.2 s of turning a 4096 x 4096 image's coefficients into pixels, a file
// at the edge decodes in 0.35 to 0.55 s. The common encoders' progression
// (libjpeg's jpeg_simple_progression, written by cjpeg, jpegtran,
// ImageMagick and PIL) walks each block at most 6 times: 5.25 Mi for the
// largest CMYK file the memory above admits, 4.5 Mi for 4096 x 4096 colour
// stored as RGB, 3.5 Mi as YCbCr.
constexpr std::uint64_t mostJpegScanBlocks = 5632u << 10;

// Within a block, a scan walks the coefficient positions of its band (one
// for a DC scan, Se - Ss + 1 for an AC band, 64 for a sequential scan).
// Huffman coding pays for a position only where the file spends bits on
// it, or in a tight loop through an end-of-band run, which the block count
// above covers. Arithmetic coding decodes a decision at every position up
// to a block's end of band, and its adaptive coder packs a long run of
// likely decisions into next to nothing: a 4096 x 4096 colour file of 816
// bytes whose 18 refinement scans walk all 63 positions of every block
// (tests/support/JpegFiles' arithmeticRefinements) took 2.4 s. So the
// positions of arithmetic-coded scans are counted as well. Measured per
// scan of 256 Ki blocks (this machine, load 12 on its 8 cores): 75 to 87 ms
// for one that walks all 63 positions, 4.5 to 5.3 ns a position, against
// 12 to 14 ms for one whose blocks end at once; the whole 4096 x 4096 grey
// file at the free amount below decodes in 0.59 s, a baseline file of the
// same pixels in 0.30 s and a flat progressive one the block count admits
// in 0.56 s. So a file of up to jpegFreePositionsBytes may walk
// freeJpegArithmeticPositions, and each byte beyond buys it
// jpegArithmeticPositionsPerByte more. An ordinary arithmetic-coded picture
// spends bytes on what it walks: at 4096 x 4096 (libjpeg-turbo's cjpeg and
// jpegtran), a photograph progressive without subsampling 112 Mi in 1.4 MB,
// 4:2:0 64 Mi in 0.97 MB, sequential 48 Mi in 0.96 MB; the game's backdrop
// stretched to that size, as smooth as pictures come, 112 Mi in 226 KB,
// where 147 KB would do. The game's art at its own sizes stays within the
// free amount in any form. Refused: a picture of one flat colour
// arithmetic-coded into a few kilobytes, counted as many positions as a
// photograph; at 4096 x 4096 progressive without subsampling it takes about
// 98 KB, and would need 147 KB.
constexpr std::uint64_t freeJpegArithmeticPositions = 32u << 20;
constexpr std::uintmax_t jpegFreePositionsBytes = 64u << 10;
constexpr std::uint64_t jpegArithmeticPositionsPerByte = 1024;

// What a JPEG's scans have cost so far.
struct JpegWork {
    int scans = 0;
    std::uint64_t scanBlocks = 0;
    std::uint64_t arithmeticPositions = 0;
};

// The work read so far: scans, the blocks they walk, and the positions
// arithmetic-coded ones walk, in a file of `fileSize` bytes.
std::string jpegWorkRefusal(const JpegWork& work, std::uintmax_t fileSize);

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

// A sound of `frames`, as its decoder reports them or as decoded, in
// 16-bit samples, against what its file can hold.
std::string soundSizeRefusal(std::uint64_t frames, unsigned channels, std::uintmax_t fileSize);

// A sound effect is decoded whole in its worker, and its samples are then
// held three times at once: in the room the worker shares with the game,
// which the worker decodes them straight into and the game maps too, in
// SFML's sound buffer, which copies them, and in OpenAL's buffer, which
// SFML fills from its own; the room goes as soon as SFML has the samples,
// and SFML's and OpenAL's stay for the whole run (measured below with the
// worker's vector beside them, a fourth copy it no longer makes). The game and its workers without a file of the
// player's peak at about 150 MiB together, and a file may take them to
// 256 MiB. Measured on the real game: an effect of 32 MiB peaked at 187 MiB
// in the game and 71 MiB in its worker, 278 MiB together, and its FLAC
// decoded in 0.2-0.35 s; 24 MiB keeps the two within 256 MiB. 24 MiB is
// two minutes of 44.1 kHz stereo, far beyond any effect. The level's track
// is streamed, a second at a time, and has no such limit.
constexpr std::uint64_t mostSoundEffectBytes = 24u << 20;

// A sound effect of `frames`, claimed or decoded so far.
std::string soundEffectRefusal(std::uint64_t frames, unsigned channels);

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

// The characters the game may draw, printable ASCII, whose glyphs a font's
// worker hands over; with the font's glyph 0 (.notdef), which SFML draws
// for a character the font lacks, they are the most glyphs a table holds.
constexpr char firstDrawnCharacter = ' ';
constexpr char lastDrawnCharacter = '~';
constexpr std::uint32_t drawnGlyphCount = lastDrawnCharacter - firstDrawnCharacter + 2;

// A font reaches the game as the numbers of its glyphs (shared/GlyphTable),
// from which the game writes a TrueType font of its own. Its units per em
// are those OpenType allows. A glyph's points, advance and the font's
// metrics lie within glyphReachEms of the origin: real fonts stay within
// 1.5 em (the farthest point, advance or line metric: DejaVu Sans 1.16,
// WenQuanYi Micro Hei 1.17, Nimbus Sans 1.20, Quicksand 1.25, Noto Sans
// CJK 1.45), and a glyph wider than 3.7 em at the status text's size is
// refused anyway (largestGlyphSide). mostGlyphReach keeps every difference of two
// coordinates, which glyf stores, within 16 bits.
constexpr std::int32_t fewestUnitsPerEm = 16;
constexpr std::int32_t mostUnitsPerEm = 16384;
constexpr std::int32_t glyphReachEms = 4;
constexpr std::int32_t mostGlyphReach = 16383;

// How far from its origin a glyph's numbers may reach in a font of
// `unitsPerEm`.
std::int32_t glyphReach(std::int32_t unitsPerEm);

// A CFF or Type 1 outline's cubic curves become TrueType's quadratic ones,
// each cubic split into as many equal pieces as keep every piece's
// quadratic within this many units per 1000 units per em of the cubic (the
// points then round to whole units, half a unit more at most): at 30 px a
// thirtieth of a pixel, though the autohinter now and then rounds an edge
// so moved to the next pixel (tests/unit/RebuiltFontTest measures it).
constexpr double cubicToleranceEms = 1.0 / 1000;

// A glyph's outline in the table, once its cubics are quadratic or a
// bitmap font's pixels traced into rectangles: at most these points and
// contours. mostGlyphPoints bounds the font's own outline; as the table
// holds them, the printable glyphs of Nimbus Sans (CFF and Type 1) have at
// most 92 points, Noto Sans CJK's 81, Quicksand's 96, WenQuanYi Micro
// Hei's 105, the distressed test font's 662. Twice the font's own limit
// leaves room for each cubic of a glyph at that limit split in two; a
// bitmap glyph traced costs four points, one contour, a run of set pixels
// in a row.
constexpr std::uint32_t mostTableGlyphPoints = 2 * mostGlyphPoints;
constexpr std::uint32_t mostTableGlyphContours = mostTableGlyphPoints / 4;

// The room a font's table may fill, and so the most a worker may hand
// back. Measured: Quicksand's table takes 44 KB, DejaVu Sans' 27 KB,
// Nimbus Sans' 28 KB, Noto Sans CJK's 31 KB, WenQuanYi Micro Hei's 35 KB,
// the distressed test font's, hundreds of points a glyph, 539 KB; this is
// about twice that. The game's font written from it is about half its size.
constexpr std::uint64_t mostGlyphTableBytes = 1u << 20;

// What FreeType may allocate for one font at once, on an allocator of the
// check's own, while the font is opened and its printable glyphs are
// loaded and rendered. SFML keeps about as much for the whole run, as
// FreeType sets up nearly all of it when the font opens. Measured at the
// peak (FreeType 2.12.1), the library's own 2.4 KB included: 62 KB for
// Quicksand, 65 KB DejaVu Sans, 84 KB Nimbus Sans (CFF), 231 KB Nimbus Sans
// (Type 1), 160 KB WenQuanYi Micro Hei, 1.1 MiB Noto Sans CJK and 1.3 MiB
// Noto Serif CJK Bold (collections of 19 and 24 MB, of which FreeType reads
// only what it needs); DejaVu Sans as a WOFF 0.8 MiB, as a WOFF2 1.4 MiB
// (0.8 MiB once unpacked). A WOFF or WOFF2 is unpacked whole into FreeType's
// memory, and a BDF font's bitmaps are all made when it opens, however few
// of their rows the file gives: a WOFF of 31 KB with a private table of 30
// MiB of zeros held 30 MiB, a BDF of 70 KB with 690 glyphs of 512 x 1023
// pixels and no rows 43 MiB. So a font may have FreeType hold freeFontBytes,
// three times the largest real one, or fontBytesPerFileByte for each byte
// of its file where that is more (a WOFF2 packs a font about 3 to 1), and
// never more than mostFontBytes (a WOFF2 of a CJK font's 16 MB of outlines
// needs about 17 MiB).
constexpr std::uint64_t freeFontBytes = 4u << 20;
constexpr std::uint64_t fontBytesPerFileByte = 8;
constexpr std::uint64_t mostFontBytes = 32u << 20;

// What FreeType may hold for a font file of `fileSize` bytes.
std::uint64_t fontBytesBudget(std::uintmax_t fileSize);

// Outlines bound what drawing costs, but not what it costs FreeType to
// run a font's charstrings to make them: CFF and Type 1 subroutines may
// nest 16 deep, and a 2 KiB font whose each level calls the next forty
// times draws nothing for ever. The check runs in a decoder worker, which
// is killed past this; the real fonts above take 2 to 10 ms.
constexpr std::chrono::milliseconds longestFontCheck{250 * decoderSlowdown};

// The decoder workers: every file is decoded in a process of its own that
// can be stopped (DecoderPool), and what a worker answers is held against
// these as well as the limits above.

// A refusal is one line: a worker's reason is at most this long (the
// longest the decoders write, a libjpeg message with a path-free context,
// is under 200 bytes).
constexpr std::uint32_t mostReasonBytes = 512;

// How long a worker may take over a file before it is killed and the file
// skipped. A 4096 x 4096 JPEG at the edge of the scan budget decodes in
// 0.35 to 0.55 s, a 4096 x 4096 PNG in 0.3 s, a sound effect of 32 MiB
// from FLAC in 0.2 to 0.35 s, on a quiet machine; four such side by side
// beside the builds of a busy one took 1 to 1.4 s. The game's own files
// take 1 to 20 ms each.
// Each deadline counts from the request, the game's own wait for a grant
// left out, and is the slowest ordinary file of its kind with room for a
// busy machine: with this one's 8 cores at a load of 25 (the test suites of
// five trees side by side), 32 MiB images of 4096 x 2047 decoding side by
// side took more than 2.5 s, and the longest effect, 24 MiB of FLAC, more
// than 1.5 s. A worker that stalls (a decoder a file has taken over, or
// libsndfile looping for ever on a damaged header) holds up the level's
// first frame by its deadline at most: 4 s for a texture, 2.5 s for a
// sound.
constexpr std::chrono::milliseconds longestImageDecode{4000 * decoderSlowdown};
constexpr std::chrono::milliseconds longestSoundDecode{2500 * decoderSlowdown};
// libsndfile reads a track's header in about a millisecond, a track of
// five minutes in any format it writes included; a damaged one can make it
// loop for ever (version 1.2.0, on a WAVE LIST chunk whose sizes wrap its
// count). The level's first frame waits for the track's opening.
constexpr std::chrono::milliseconds longestTrackOpen{500 * decoderSlowdown};
// A worker starts, confines itself and says so in 2 to 5 ms. Windows
// starts a process slower, and Wine slower still: under Wine 8, four
// workers started side by side said so after 0.8 to 1.7 s on a machine
// under a load of 28 (a program of no DLLs after 0.2 to 0.4 s).
#ifdef _WIN32
constexpr std::chrono::milliseconds longestWorkerStart{5000 * decoderSlowdown};
#else
constexpr std::chrono::milliseconds longestWorkerStart{1000 * decoderSlowdown};
#endif

// The track is decoded a second at a time while it plays; SFML keeps three
// such chunks queued, so a worker that has not handed one over within a
// second has stalled the music.
constexpr std::chrono::milliseconds longestTrackChunk{1000 * decoderSlowdown};
constexpr std::uint64_t mostTrackChunkBytes = std::uint64_t{highestSampleRate} * mostChannels * 2;

// The track's worker decodes a second of samples in a few milliseconds at
// most and waits for the next request in between: the game's own track
// cost its worker 30 ms of processor time to start and none that the
// kernel counts (its ticks are 10 ms) over the next 5 s of play; under
// Wine, whose own machinery counts in the worker's time, it took more than
// a tenth of a core. One that takes more than half a core over a window
// has been taken over by its file and spins between its chunks (such a
// worker was seen at 77 %): it is killed, and the music stops with its
// line.
constexpr int mostTrackCorePercent = 50;
constexpr std::chrono::seconds trackShareWindow{3};

// Workers that decode side by side. The game's 20 files load fastest with
// 3 or 4 (each worker's start costs about 2 ms; more than 4 gain nothing
// on 8 cores, fewer cores take fewer); a worker takes one core.
constexpr unsigned mostDecoderWorkers = 4;

// Files that run to their deadlines may hold up the level's first frame by
// about this much together: once it is spent and a worker has been killed
// at its deadline, a file not started is skipped, and one started is given
// its own deadline at most. The level's own files are decoded first and
// never skipped for it, and a tree of ordinary files, however slow, is
// never cut short: only a file that runs to its deadline arms it.
constexpr std::chrono::milliseconds longestLoading{1000 * decoderSlowdown};

// What the store holds for all its textures, fonts and sounds together: a
// texture's pixels (in the graphics driver), a sound's samples (twice: in
// SFML's buffer and in OpenAL's), a font's bytes and what FreeType took to
// check it. Each file is charged what its header says, before a pixel or
// sample of it is decoded, in a fixed order: the game's own names first
// (the textures', the font's, the sounds', each folder by name), then the
// others, each folder by name; a file it has no room left for is skipped
// with its line, whatever its name. The untouched tree holds 14 MiB and the
// game beside it about 115 MiB, and while the files
// load the workers hold up to two copies of one file's result and the game
// a third: with this much held, two 4096 x 4096 images being decoded take
// the game and its decoders to about 480 MiB at most, within 512 MiB.
constexpr std::uint64_t mostStoreBytes = 160u << 20;

std::string storeBudgetRefusal();

// Of the store's budget, each of the game's own names has this much kept
// for it, whatever is dropped beside it: a file under it is charged only
// what it holds beyond, so that no player's file can spend the room of a
// game file left as it came. The largest of them, the 1024 x 800 backdrop,
// holds 3.1 MiB; this much lets a replacement be 1024 x 1024. The 22 names
// keep 88 MiB, and leave 72 MiB for what goes beyond: one 4096 x 4096
// image, or one of the longest effects.
constexpr std::uint64_t gameFileRoom = 4u << 20;

// The pixels and samples the workers may hold for the game at once, the
// results on their way to the store: a worker asks for its room once the
// header has told the size, and waits while others hold this much. One
// 4096 x 4096 image at a time: with two, the game and its workers held
// 561 MiB at once beside a store of 160 MiB; the game's own files, a few
// MiB each, all go at once.
constexpr std::uint64_t mostBytesInFlight = 64u << 20;

// The address space a worker needs (RLIMIT_AS), measured as its VmPeak
// through the game's store on this machine. At rest, confined and waiting
// for its first request, a worker's program, decoder libraries, stack and
// heap take 10.7 MiB; a track's decoders add under 1 MiB while it plays.
constexpr std::uint64_t workerBaseAddressSpace = 16u << 20;
// Beside that, each task maps its file, which its decoders read where it
// lies, and needs the most below (the figures measured while the decoders
// still read a copy of the file, which they no longer hold):
//   a texture, libjpeg's working memory and the pixels' room together at
//   most mostJpegDecodeBytes: a 4096 x 4096 PNG stored in 64 MiB peaked at
//   203 MiB, the same as a progressive JPEG of 4.7 MB without subsampling
//   at 176 MiB;
//   a sound effect, its samples twice, in the decoder's vector and in the
//   room: a WAVE of 23.9 MiB peaked at 107 MiB, a FLAC of 9.8 MiB of the
//   same 24 MiB of samples at 79 MiB;
//   a font, what FreeType may hold: Noto Serif CJK Bold (26 MiB) at 64 MiB;
//   the track, a chunk's room: WAVE files of 1.8 and 50 MiB peaked at 18.5
//   and 67 MiB, an MP3 and an Ogg Vorbis file of five minutes at 20.5 and
//   19.6 MiB.
// The game lowers a worker's limit to its task's need right before it
// hands the worker the file (WorkerProcess::limitMemory): the track's
// worker, which lives as long as the level plays, is held to what a track
// needs.
constexpr std::uint64_t textureTaskAddressSpace = mostJpegDecodeBytes;
constexpr std::uint64_t soundTaskAddressSpace = 2 * mostSoundEffectBytes;
constexpr std::uint64_t fontTaskAddressSpace = mostFontBytes;
constexpr std::uint64_t trackTaskAddressSpace = mostTrackChunkBytes;
// A worker's need for a task of `taskBytes` on a file of `fileBytes`.
std::uint64_t workerAddressSpace(std::uint64_t taskBytes, std::uintmax_t fileBytes);
// What a worker sets itself before it knows its task: the largest need,
// a texture from a file of largestFile bytes (312 MiB). A worker past its
// limit fails its allocation and ends, and its file is skipped. The
// sanitizer build's worker has none, as AddressSanitizer reserves
// terabytes of shadow memory.
constexpr std::uint64_t mostWorkerAddressSpace =
    workerBaseAddressSpace + std::uint64_t{largestFile} + textureTaskAddressSpace;

// The descriptors a worker may hold (RLIMIT_NOFILE): its standard
// streams, its channel, the track's two regions that it keeps while the
// level plays and a request's file and room (the sanitizer build's worker
// also makes a pipe of its own while it reports), so that one that keeps
// the regions the game hands it keeps no more than a task's.
constexpr unsigned mostWorkerDescriptors = 10;

// The processor time a worker may use in all (RLIMIT_CPU), a backstop
// behind the game's deadlines, should a worker escape them. A texture, a
// font or a sound takes at most about 0.55 s (see longestImageDecode), but
// the track's worker decodes for as long as the level plays: on this
// machine under a load of 29 on its 8 cores, five minutes of Opus took
// 1.4 s (4.6 ms a second played), Ogg Vorbis 0.45 s, FLAC 0.25 s. This
// much lets the track play for three days in the costliest of them.
constexpr unsigned mostWorkerCpuSeconds = 1200 * decoderSlowdown;

// On Windows the worker's Job Object bounds the memory it commits instead:
// its heap and stacks, not its program's image nor the regions it maps,
// which lie outside that count. The same figure, then, leaves the decoders
// at least as much as on Linux and still ends one that runs away long
// before the player's machine notices.
constexpr std::uint64_t mostWorkerCommit = mostWorkerAddressSpace;

} // namespace resource
