// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Damaged, missing and oddly named resources, and no X display to open a
// window on. One row per damaged tree, each run on the real game: either it
// refuses with exit code 1, or it plays the level (its first step drawn,
// within the memory a dropped file may cost) and Escape ends it with 0;
// either way every fault it meets gets one line of its own on stderr, and
// there is never a signal or a hang.

#include "ChildProcess.h"
#include "FixtureTree.h"
#include "GameSession.h"
#include "JpegFiles.h"
#include "Level.h"
#include "PngFiles.h"
#include "ProcessUsage.h"
#include "Screenshot.h"
#include "Sound.h"
#include "SoundFiles.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Waiting.h"
#include "WavFiles.h"
#include "shared/DecoderProtocol.h"
#include "shared/ResourceLimits.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <stdexcept>

namespace e2e {
namespace {

// Limits for a hang, not for speed, so as generous as patience: the
// sanitizer build on a busy machine starts and ends the game many times
// slower than the normal one on an idle machine.
constexpr Ms endTimeout = patience;
constexpr Ms frameTimeout = patience;
constexpr Ms escapeTimeout = patience;

// Whatever is dropped into the tree, the peak memory of the game and its
// decoders by its first step stays within this, for one file alone; the
// untouched tree takes about 115 MiB in the game and 25 MiB in the
// decoders. The sanitizers' own bookkeeping costs more than the game, so
// their build leaves it unchecked, and so does a game run through another
// program (the Windows build under Wine), whose processes and memory are
// Wine's as much as the game's.
constexpr long mostPeakKiB = 256 * 1024;
#ifdef __SANITIZE_ADDRESS__
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

bool runsItself()
{
    const char* other = std::getenv("KORVANDI_GAME");
    return other == nullptr || *other == '\0';
}

// ---------------------------------------------------------------------------
// Damaging a tree

fs::path textureFile(const FixtureTree& tree, const std::string& key)
{
    return tree.textures() / (key + ".png");
}

void replaceWithBytes(const fs::path& file, const std::string& bytes)
{
    fs::remove_all(file);
    writeFile(file, bytes);
}

// A file the fuzzing campaign found, from tests/fuzz/regressions.
void replaceWithReproducer(const fs::path& file, const std::string& reproducer)
{
    fs::remove_all(file);
    fs::copy_file(fs::path(KORVANDI_E2E_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / reproducer, file);
}

// A font tests/support/make-test-fonts.py drew.
void replaceWithTestFont(const fs::path& file, const std::string& font)
{
    fs::remove_all(file);
    fs::copy_file(testFont(font), file);
}

void replaceWithDirectory(const fs::path& file)
{
    fs::remove_all(file);
    fs::create_directories(file);
}

void replaceWithFifo(const fs::path& file)
{
    fs::remove_all(file);
    if (mkfifo(file.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo " + file.string() + " failed");
}

// A directory replaced by a link to itself: any look at it ends in ELOOP.
void replaceWithLoop(const fs::path& dir)
{
    fs::remove_all(dir);
    fs::create_directory_symlink(dir.filename(), dir);
}

void putBigEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::vector<std::int16_t> tone(std::size_t count)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>((i / 25) % 2 == 0 ? 3000 : -3000);
    return samples;
}

std::string goodWav()
{
    return wavBytes(tone(2205), 22050);
}

// RIFF/WAVE with the data chunk ahead of its format: a reader that takes the
// sample size from a format it hasn't seen yet divides by zero.
std::string wavDataBeforeFormat()
{
    std::string body = "WAVE";
    body += "data";
    putLittleEndian(body, 4, 4);
    putLittleEndian(body, 0, 4);
    body += "fmt ";
    putLittleEndian(body, 16, 4);
    putLittleEndian(body, 1, 2);         // PCM
    putLittleEndian(body, 1, 2);         // mono
    putLittleEndian(body, 22050, 4);     // rate
    putLittleEndian(body, 22050 * 2, 4); // bytes per second
    putLittleEndian(body, 2, 2);         // block alignment
    putLittleEndian(body, 16, 2);        // bits per sample
    std::string file = "RIFF";
    putLittleEndian(file, static_cast<std::uint32_t>(body.size()), 4);
    return file + body;
}

// A well-formed WAV with one format field zeroed; its offset from the file's
// start is 22 for the channel count, 24 for the rate, 32 for the block
// alignment.
std::string wavWithZeroField(std::size_t offset, int bytes)
{
    std::string file = goodWav();
    for (int i = 0; i < bytes; ++i)
        file[offset + static_cast<std::size_t>(i)] = '\0';
    return file;
}

// A GIF of a few dozen bytes whose screen and image claim 65535 x 65535.
std::string hugeGif()
{
    std::string gif = "GIF89a";
    putLittleEndian(gif, 65535, 2);
    putLittleEndian(gif, 65535, 2);
    gif += std::string("\x00\x00\x00", 3); // no colour table
    gif += ',';
    putLittleEndian(gif, 0, 4); // image at (0, 0)
    putLittleEndian(gif, 65535, 2);
    putLittleEndian(gif, 65535, 2);
    gif += std::string("\x00\x02\x02\x44\x01\x00;", 7);
    return gif;
}

// PNG's chunk checksum: CRC-32 of the chunk's type and data.
std::uint32_t chunkCrc(const std::string& typeAndData)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : typeAndData) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A PNG signature and header chunk claiming width x height, and the start
// of an empty data chunk: all a decoder reads before it knows the size.
std::string pngHeaderClaiming(std::uint32_t width, std::uint32_t height)
{
    std::string header = "IHDR";
    putBigEndian(header, width, 4);
    putBigEndian(header, height, 4);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    std::string png = "\x89PNG\r\n\x1a\n";
    putBigEndian(png, 13, 4);
    png += header;
    putBigEndian(png, chunkCrc(header), 4);
    putBigEndian(png, 0, 4);
    png += "IDAT";
    return png;
}

// The bytes of `image` in the file format that `extension` names.
std::string encoded(const sf::Image& image, const std::string& extension)
{
    TempDir scratch;
    const fs::path file = scratch.path() / ("image" + extension);
    if (!image.saveToFile(file.string()))
        throw std::runtime_error("cannot write " + file.string());
    return readFile(file);
}

// A real PNG of noise (so that it does not compress to a few bytes), cut off
// half-way through its image data.
std::string truncatedPng()
{
    sf::Image noise;
    noise.create(300, 300);
    std::uint32_t state = 12345;
    for (unsigned y = 0; y < 300; ++y) {
        for (unsigned x = 0; x < 300; ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, sf::Color(state >> 24, state >> 16 & 0xff, state >> 8 & 0xff));
        }
    }
    const std::string whole = encoded(noise, ".png");
    return whole.substr(0, whole.size() / 2);
}

// Any name, whatever SFML would make of its extension.
void writeImage(const fs::path& file, const sf::Image& image, const std::string& format = ".png")
{
    writeFile(file, encoded(image, format));
}

void replaceWithJpeg(const fs::path& file, const std::vector<unsigned char>& jpeg)
{
    fs::remove_all(file);
    writeBytes(file, jpeg);
}

sf::Image bagImage()
{
    const Layout layout;
    return solidImage(layout.bagSize, layout.bagSize, paint::bag);
}

// ---------------------------------------------------------------------------
// Rows

enum class Outcome { Runs, Refuses };
enum class Server { Own, DisplayUnset, DisplayEmpty, DisplayWithoutServer };

using Damage = std::function<void(FixtureTree&)>;
// A condition on the first frame drawn after the first step, and what it
// means in words for the failure message.
struct Sight {
    std::function<bool(const Screenshot&, const FixtureTree&)> holds;
    std::string says;
};

struct Row {
    std::string name;
    Damage damage;
    Outcome outcome = Outcome::Runs;
    // The stderr lines starting "korvandi:", one pattern (ECMAScript, the
    // whole line) for each, in order; usually one line or none.
    std::vector<std::string> ours;
    // A message of SFML's own that stderr must contain; empty: SFML must not
    // have failed to load anything.
    std::string sfml;
    Server server = Server::Own;
    std::optional<Sight> sight;
    // The most lines stderr may hold in all, the game's and everyone
    // else's: for a file a library would print about.
    std::optional<std::size_t> mostLines;
    // The most peak memory of the game and its decoders together, where
    // not mostPeakKiB: for many costly files at once.
    std::optional<long> mostPeak;

    Row followedBy(std::string pattern) const
    {
        Row row = *this;
        row.ours.push_back(std::move(pattern));
        return row;
    }
    Row saying(std::string pattern) const
    {
        Row row = *this;
        row.sfml = std::move(pattern);
        return row;
    }
    Row showing(Sight what) const
    {
        Row row = *this;
        row.sight = std::move(what);
        return row;
    }
    Row on(Server kind) const
    {
        Row row = *this;
        row.server = kind;
        return row;
    }
    Row inAtMostLines(std::size_t lines) const
    {
        Row row = *this;
        row.mostLines = lines;
        return row;
    }
    Row withinKiB(long peak) const
    {
        Row row = *this;
        row.mostPeak = peak;
        return row;
    }
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

Row runs(std::string name, Damage damage, std::string ours = "")
{
    std::vector<std::string> lines;
    if (!ours.empty())
        lines.push_back(std::move(ours));
    return Row{std::move(name), std::move(damage), Outcome::Runs, std::move(lines), "",
               Server::Own,     std::nullopt,      std::nullopt,  std::nullopt};
}

Row refuses(std::string name, Damage damage, std::string ours)
{
    return Row{std::move(name), std::move(damage), Outcome::Refuses, {std::move(ours)}, "",
               Server::Own,     std::nullopt,      std::nullopt,     std::nullopt};
}

// `text` as a regular expression matching exactly itself.
std::string literal(const std::string& text)
{
    static const std::string special = "\\^$.|?*+()[]{}";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string missingTexture(const std::string& key)
{
    return literal("korvandi: missing texture \"" + key + "\" (no file " + key + ".* in res/textures)");
}

const std::string missingFont = literal("korvandi: missing font \"quicksand\" (no file quicksand.* in res/fonts)");

std::string cannotRead(const std::string& path, const std::string& reason)
{
    return literal("korvandi: cannot read " + path + ": " + reason);
}

std::string withoutMusic(const std::string& reason)
{
    return literal("korvandi: playing without music: res/audio/music/level1.wav: " + reason);
}

std::string skipping(const std::string& path, const std::string& reason)
{
    return literal("korvandi: skipping " + path + ": ") + reason;
}

const std::string loop = "Too many levels of symbolic links";
// libsndfile's words: it looks for the data after the format.
const std::string dataFirst = literal("WAV sound: Error in WAV file. No 'data' chunk marker.");
const std::string tooLarge = literal("image of 65535 x 65535 pixels is more than the game decodes (64 MiB of pixels)");
const std::string formatsRead = "; the game reads PNG and JPEG images";
const std::string emptyImage = literal("empty file" + formatsRead);

int countOf(const Screenshot& shot, const std::function<bool(Rgb)>& match)
{
    int n = 0;
    for (int y = shot.area().top; y < shot.area().bottom; ++y)
        for (int x = shot.area().left; x < shot.area().right; ++x)
            n += match(shot.at(x, y)) ? 1 : 0;
    return n;
}

// The bag (bag_0, the only bag image asked for at start) hangs at the
// hero's hip from the first step on, inside the window.
const Sight bagShown{[](const Screenshot& shot, const FixtureTree&) { return shot.count(paint::bag, shot.area()) > 0; },
                     "the bag drawn from bag_0"};
const Sight bagHidden{
    [](const Screenshot& shot, const FixtureTree&) { return shot.count(paint::bag, shot.area()) == 0; },
    "no bag pixels (an empty bag_0)"};

constexpr Rgb jpegBlue{0, 0, 255};

bool nearBlue(Rgb pixel)
{
    return pixel.b > 200 && pixel.r < 60 && pixel.g < 60;
}

// The player's bag_0.jpg, solid blue, beside the game's bag_0.png.
const Sight playersBag{[](const Screenshot& shot, const FixtureTree&) {
                           return countOf(shot, nearBlue) > 0 && shot.count(paint::bag, shot.area()) == 0;
                       },
                       "the bag drawn from the player's bag_0.jpg, not from the game's bag_0.png"};

// Fifty fonts beside the game's whose charstrings never end: their
// workers are killed at the deadline side by side, and those not started
// once the tree's loading time is spent are skipped unread.
Row manyEndlessFonts()
{
    constexpr int count = 50;
    Row row = runs("FiftyFontsWhoseSubroutinesNeverEnd", [](FixtureTree& t) {
        for (int i = 0; i < count; ++i)
            fs::copy_file(testFont("endless-subrs.otf"), t.fonts() / ("endless" + std::to_string(10 + i) + ".otf"));
    });
    const std::string either =
        "(" + literal(decoding::lateReason(decoding::Task::Font)) + "|" + literal(decoding::loadingSpentReason()) + ")";
    for (int i = 0; i < count; ++i)
        row = row.followedBy(literal("korvandi: skipping res/fonts/endless") + "\\d\\d" + literal(".otf: ") + either);
    // The sounds come after the fonts, and the time is spent by then.
    return row.followedBy(skipping("res/audio/sounds/thud.wav", literal(decoding::loadingSpentReason())))
        .showing(bagShown);
}

// Five images beside the level's, each of 64 MiB of pixels: two fit the
// store's budget, the other three are skipped by name, and the game and its
// decoders together stay within 512 MiB.
Row manyLargeImages()
{
    Row row = runs("FiveImagesOf64MiBOfPixels", [](FixtureTree& t) {
        const std::vector<unsigned char> png = storedGreyPng(4096, 4096);
        for (int i = 1; i <= 5; ++i)
            writeBytes(t.textures() / ("large" + std::to_string(i) + ".png"), png);
    });
    for (int skipped = 0; skipped < 3; ++skipped)
        row = row.followedBy(literal("korvandi: skipping res/textures/large") + "[345]" + literal(".png: ") +
                             literal(resource::storeBudgetRefusal()));
    return row.withinKiB(512 * 1024).showing(bagShown);
}

std::vector<Row> treeRows()
{
    return {
        runs("HealthyTree", [](FixtureTree&) {}).showing(bagShown),
        // No music either, and that is said first: the track starts before
        // the level asks for its first key. The font is asked for first, but
        // any required key will do.
        refuses(
            "NoResDirectory", [](FixtureTree& t) { fs::remove_all(t.res()); },
            withoutMusic("No such file or directory"))
            .followedBy("korvandi: missing (font \"quicksand\" \\(no file quicksand\\.\\* in res/fonts\\)|texture "
                        "\"(\\w+)\" \\(no file \\2\\.\\* in res/textures\\))"),
        refuses(
            "NoTexturesDirectory", [](FixtureTree& t) { fs::remove_all(t.textures()); },
            "korvandi: missing texture \"(\\w+)\" \\(no file \\1\\.\\* in res/textures\\)"),
        refuses(
            "TexturesDirectoryIsAnImageFile",
            [](FixtureTree& t) {
                fs::remove_all(t.textures());
                writeImage(t.res() / "textures.png", bagImage());
                fs::rename(t.res() / "textures.png", t.textures());
            },
            "korvandi: missing texture \"(\\w+)\" \\(no file \\1\\.\\* in res/textures\\)"),
        refuses(
            "NoFontsDirectory", [](FixtureTree& t) { fs::remove_all(t.fonts()); }, missingFont),
        runs("NoSoundsDirectory", [](FixtureTree& t) { fs::remove_all(t.sounds()); }),
        runs(
            "NoAudioDirectory", [](FixtureTree& t) { fs::remove_all(t.res() / "audio"); },
            withoutMusic("No such file or directory")),
        runs(
            "NoMusicFile", [](FixtureTree& t) { fs::remove_all(t.music() / "level1.wav"); },
            withoutMusic("No such file or directory")),
        refuses(
            "TexturesDirectoryIsALinkToItself", [](FixtureTree& t) { replaceWithLoop(t.textures()); },
            cannotRead("res/textures", loop)),
        refuses(
            "FontsDirectoryIsALinkToItself", [](FixtureTree& t) { replaceWithLoop(t.fonts()); },
            cannotRead("res/fonts", loop)),
        refuses(
            "SoundsDirectoryIsALinkToItself", [](FixtureTree& t) { replaceWithLoop(t.sounds()); },
            cannotRead("res/audio/sounds", loop)),
        refuses(
            "ResIsALinkToItself", [](FixtureTree& t) { replaceWithLoop(t.res()); }, cannotRead("res/textures", loop)),
        refuses(
            "FontsDirectoryIsALinkToANameTooLong",
            [](FixtureTree& t) {
                fs::remove_all(t.fonts());
                fs::create_directory_symlink(std::string(300, 'f'), t.fonts());
            },
            cannotRead("res/fonts", "File name too long")),
    };
}

// Every key the level asks for at start, removed one at a time.
std::vector<Row> missingKeyRows()
{
    std::vector<Row> rows;
    for (const std::string& key : requiredTextureKeys()) {
        const Damage damage = [key](FixtureTree& t) { fs::remove_all(textureFile(t, key)); };
        // The damaged bag images are asked for only once the bag is hit.
        const bool askedForAtStart = key.rfind("bag_", 0) != 0 || key == "bag_0";
        rows.push_back(askedForAtStart ? refuses("MissingTexture_" + key, damage, missingTexture(key))
                                       : runs("MissingTexture_" + key, damage));
    }
    rows.push_back(refuses(
        "MissingFont_quicksand", [](FixtureTree& t) { fs::remove_all(t.fonts() / "quicksand.ttf"); }, missingFont));
    return rows;
}

std::vector<Row> damagedFileRows()
{
    const std::string monster = "res/textures/monster.png";
    return {
        runs(
            "MonsterIsAnEmptyFile", [](FixtureTree& t) { replaceWithBytes(textureFile(t, "monster"), ""); },
            skipping(monster, emptyImage)),
        runs(
            "MonsterIsATruncatedPng",
            [](FixtureTree& t) { replaceWithBytes(textureFile(t, "monster"), truncatedPng()); },
            skipping(monster, literal("PNG image: data is cut short"))),
        runs(
            "MonsterIsTextNamedPng",
            [](FixtureTree& t) { replaceWithBytes(textureFile(t, "monster"), "not a picture, just words\n"); },
            skipping(monster, literal("unknown format" + formatsRead))),
        runs("MonsterIsADirectory", [](FixtureTree& t) { replaceWithDirectory(textureFile(t, "monster")); }),
        runs(
            "MonsterIsAFifo", [](FixtureTree& t) { replaceWithFifo(textureFile(t, "monster")); },
            skipping(monster, "a named pipe")),
        runs(
            "HeroIsAnEmptyFile", [](FixtureTree& t) { replaceWithBytes(textureFile(t, "tomblin"), ""); },
            skipping("res/textures/tomblin.png", emptyImage)),
        runs(
            "BagIsAnEmptyFile", [](FixtureTree& t) { replaceWithBytes(textureFile(t, "bag_0"), ""); },
            skipping("res/textures/bag_0.png", emptyImage))
            .showing(bagHidden),
        // A ground tile or backdrop of no width must not divide by zero.
        runs(
            "GroundTileIsAnEmptyFile", [](FixtureTree& t) { replaceWithBytes(textureFile(t, "ground_tile"), ""); },
            skipping("res/textures/ground_tile.png", emptyImage)),
        runs(
            "BackdropIsAnEmptyFile", [](FixtureTree& t) { replaceWithBytes(textureFile(t, "background"), ""); },
            skipping("res/textures/background.png", emptyImage)),
        runs(
            "FontIsAnEmptyFile", [](FixtureTree& t) { replaceWithBytes(t.fonts() / "quicksand.ttf", ""); },
            skipping("res/fonts/quicksand.ttf", literal("empty file"))),
        runs("FontIsADirectory", [](FixtureTree& t) { replaceWithDirectory(t.fonts() / "quicksand.ttf"); }),
        runs(
            "FontIsALinkToNothing",
            [](FixtureTree& t) {
                fs::remove(t.fonts() / "quicksand.ttf");
                fs::create_symlink("nowhere.ttf", t.fonts() / "quicksand.ttf");
            },
            skipping("res/fonts/quicksand.ttf", "a link to nothing")),
        // Claimed by the header only: the game must not try to decode these.
        runs(
            "MonsterIsAGifClaiming65535Squared",
            [](FixtureTree& t) { replaceWithBytes(textureFile(t, "monster"), hugeGif()); },
            skipping(monster, literal("GIF image" + formatsRead))),
        runs(
            "BackdropIsAPngHeaderClaiming65535Squared",
            [](FixtureTree& t) { replaceWithBytes(textureFile(t, "background"), pngHeaderClaiming(65535, 65535)); },
            skipping("res/textures/background.png", tooLarge)),
        // Found by fuzzing SFML's decoders (tests/fuzz/regressions).
        runs(
            "MonsterIsAPsdClaiming327688By251",
            [](FixtureTree& t) {
                replaceWithReproducer(textureFile(t, "monster"), "textures/psd-claims-327688x251.psd");
            },
            skipping(monster, literal("Photoshop (PSD) image" + formatsRead))),
        runs(
            "BackdropIsAPngWhoseDataRunsOut",
            [](FixtureTree& t) {
                replaceWithReproducer(textureFile(t, "background"), "textures/png-data-runs-out.png");
            },
            skipping("res/textures/background.png", literal("PNG image: IDAT: CRC error"))),
        runs(
            "FontWhoseGlyphsAre250EmWide",
            [](FixtureTree& t) { replaceWithReproducer(t.fonts() / "quicksand.ttf", "fonts/otf-glyphs-250-em.otf"); },
            skipping("res/fonts/quicksand.ttf", "glyph of ' ' is 7314 x 1875 pixels at 30 px \\(at most 111\\)")),
        runs(
            "MonsterIsAJpegOfOneDcScan",
            [](FixtureTree& t) {
                replaceWithJpeg(textureFile(t, "monster"), paddedTo(oneDcScanCmyk(4096), jpegBytesFor4096Squared));
            },
            skipping(monster, literal("JPEG image: decoding it takes more than 104 MiB of working memory"))),
        runs(
            "BackdropIsAJpegOf100NearlyEmptyScans",
            [](FixtureTree& t) {
                replaceWithJpeg(textureFile(t, "background"),
                                paddedTo(nearlyEmptyScans(4096, 100), jpegBytesFor4096Squared));
            },
            skipping("res/textures/background.png", "JPEG image: its scans walk more than \\d+ blocks")),
        // Arithmetic-coded refinement scans that walk every position of every
        // block for next to no bytes.
        runs(
            "BackdropIsAJpegOfArithmeticRefinements",
            [](FixtureTree& t) {
                replaceWithJpeg(textureFile(t, "background"),
                                paddedTo(arithmeticRefinements(Colour::YCbCr, 4096, 5), jpegBytesFor4096Squared));
            },
            skipping("res/textures/background.png",
                     "JPEG image: its arithmetic-coded scans walk more than \\d+ coefficient positions, for a file of "
                     "65536 bytes")),
        // The most memory an ordinary progressive file may take, for a bag
        // not drawn at start.
        runs(
            "BagIsTheLargestOrdinaryProgressiveJpeg",
            [](FixtureTree& t) {
                replaceWithJpeg(textureFile(t, "bag_5"), encodeJpeg({"colour", Colour::YCbCr, 1, 1, true}, 4096, 4096));
            })
            // Its worker holds 96 MiB of coefficients and the 64 MiB room it
            // decodes into while the game beside it holds its own 115 MiB:
            // measured, 270 to 280 MiB together.
            .withinKiB(288 * 1024),
        // Outlines that took seconds to draw, and charstrings that never end.
        runs(
            "FontIsAZigZagOf16000Points",
            [](FixtureTree& t) { replaceWithTestFont(t.fonts() / "quicksand.ttf", "zigzag.ttf"); },
            skipping("res/fonts/quicksand.ttf", literal("glyph of ' ' has 16000 points (at most 4000)"))),
        // Small files FreeType would hold tens of megabytes for, all the run.
        runs(
            "FontIsAWoffOfA30MiBPrivateTable",
            [](FixtureTree& t) { replaceWithTestFont(t.fonts() / "quicksand.ttf", "private-table.woff"); },
            skipping("res/fonts/quicksand.ttf",
                     "FreeType needs more than 4194304 bytes for a font file of \\d+ bytes")),
        runs(
            "FontIsABdfOf690UnfilledGlyphs",
            [](FixtureTree& t) { replaceWithTestFont(t.fonts() / "quicksand.ttf", "unfilled.bdf"); },
            skipping("res/fonts/quicksand.ttf",
                     "FreeType needs more than 4194304 bytes for a font file of \\d+ bytes")),
        runs(
            "FontIsAZigZagDrawnBySubroutines",
            [](FixtureTree& t) { replaceWithTestFont(t.fonts() / "quicksand.ttf", "zigzag-subrs.otf"); },
            skipping("res/fonts/quicksand.ttf", literal("glyph of ' ' has 4080 points (at most 4000)"))),
        runs(
            "FontWhoseSubroutinesNeverEnd",
            [](FixtureTree& t) { replaceWithTestFont(t.fonts() / "quicksand.ttf", "endless-subrs.otf"); },
            skipping("res/fonts/quicksand.ttf", literal(decoding::lateReason(decoding::Task::Font)))),
        manyEndlessFonts(),
        manyLargeImages(),
        // Whichever of two files of one name the folder lists first, the
        // player's takes the place of the game's own, with a line.
        runs(
            "PlayersBagBesideTheGames",
            [](FixtureTree& t) { writeImage(t.textures() / "bag_0.jpg", solidImage(200, 200, jpegBlue), ".jpg"); },
            literal("korvandi: res/textures/bag_0.jpg and bag_0.png share the name bag_0: taking bag_0.jpg, "
                    "leaving bag_0.png"))
            .showing(playersBag),
        runs(
            "PlayersFontBesideTheGames",
            [](FixtureTree& t) { fs::copy_file(quicksandFont(), t.fonts() / "quicksand.otf"); },
            literal("korvandi: res/fonts/quicksand.otf and quicksand.ttf share the name quicksand: taking "
                    "quicksand.otf, leaving quicksand.ttf")),
        runs("BagIsALinkToAnImageElsewhere",
             [](FixtureTree& t) {
                 writeImage(t.workDir() / "art" / "sack.png", bagImage());
                 fs::remove(textureFile(t, "bag_0"));
                 fs::create_symlink(t.workDir() / "art" / "sack.png", textureFile(t, "bag_0"));
             })
            .showing(bagShown),
        runs(
            "BagIsALinkToItself",
            [](FixtureTree& t) {
                fs::remove(textureFile(t, "bag_0"));
                fs::create_symlink("bag_0.png", textureFile(t, "bag_0"));
            },
            skipping("res/textures/bag_0.png", loop))
            .showing(bagHidden),
    };
}

std::vector<Row> nameRows()
{
    return {
        // None of these is a key the level asks for; they load and stay unused.
        runs("OddNamesBesideTheLevel",
             [](FixtureTree& t) {
                 const sf::Image small = solidImage(4, 4, paint::finish);
                 for (const char* name : {"\xff\xfe bag.png", "with space.png", ".hidden", ".hidden.png", "a.b.png",
                                          "noext", "name.", "..png", "monster .png", "tomblin.png.bak"})
                     writeImage(t.textures() / name, small);
                 for (const char* name : {"\xc3\x28.ttf", "quick sand.ttf", ".quicksand"})
                     fs::copy_file(quicksandFont(), t.fonts() / name);
                 for (const char* name : {"\xff.wav", "two words.wav", ".hidden.wav", "a.b.c.wav", "noext"})
                     writeFile(t.sounds() / name, goodWav());
             }),
        runs("BagWithoutExtension", [](FixtureTree& t) { fs::rename(textureFile(t, "bag_0"), t.textures() / "bag_0"); })
            .showing(bagShown),
        runs("BagWithTrailingPeriod",
             [](FixtureTree& t) { fs::rename(textureFile(t, "bag_0"), t.textures() / "bag_0."); })
            .showing(bagShown),
        // A leading period is part of the name, and only the last extension
        // comes off: neither of these is bag_0.
        refuses(
            "BagWithLeadingPeriod",
            [](FixtureTree& t) { fs::rename(textureFile(t, "bag_0"), t.textures() / ".bag_0.png"); },
            missingTexture("bag_0")),
        refuses(
            "BagWithTwoExtensions",
            [](FixtureTree& t) { fs::rename(textureFile(t, "bag_0"), t.textures() / "bag_0.png.bak"); },
            missingTexture("bag_0")),
        // A name cannot break the skip line: its newline is written \n.
        runs(
            "TextureNamedWithANewline", [](FixtureTree& t) { writeFile(t.textures() / "bad\nname.png", "x"); },
            skipping("res/textures/bad\\nname.png", literal("unknown format" + formatsRead))),
        // The skip message gives the name byte for byte.
        runs(
            "SoundWithANameNotUtf8Skipped",
            [](FixtureTree& t) { writeFile(t.sounds() / "\xff\xfe.wav", wavDataBeforeFormat()); },
            skipping("res/audio/sounds/\xff\xfe.wav", dataFirst)),
    };
}

// 64 KiB of MPEG frame headers: through libsndfile, libmpg123 printed
// three lines for each, 65,536 in all.
std::string mpegHeaders()
{
    const std::vector<unsigned char> flood = mpegFrameHeaders(16384);
    return {flood.begin(), flood.end()};
}

const std::string noMpegFrame = "MP3 sound: no MPEG audio frame found in it";

// Silence at 48 kHz, mono, which FLAC packs to a few bytes a frame.
std::string flacSilence(std::size_t frames, FlacLength length)
{
    return flacBytes(std::vector<std::int16_t>(frames), 48000, length);
}

// The longest sound effect's frames, mono.
constexpr std::size_t longestEffect = resource::mostSoundEffectBytes / 2;

std::vector<Row> audioRows()
{
    return {
        runs(
            "SoundIsMpegFrameHeaders", [](FixtureTree& t) { replaceWithBytes(t.sounds() / "thud.wav", mpegHeaders()); },
            skipping("res/audio/sounds/thud.wav", literal(noMpegFrame)))
            .inAtMostLines(3),
        runs(
            "MusicIsMpegFrameHeaders",
            [](FixtureTree& t) { replaceWithBytes(t.music() / "level1.wav", mpegHeaders()); },
            withoutMusic(noMpegFrame))
            .inAtMostLines(3),
        // Eleven minutes decode to 64 MiB, held three times over: given up
        // on once past the longest effect, and the longest loads.
        runs(
            "SoundIsElevenMinutesOfSilence",
            [](FixtureTree& t) {
                replaceWithBytes(t.sounds() / "thud.wav", flacSilence(48000 * 660, FlacLength::Told));
            },
            skipping("res/audio/sounds/thud.wav", literal(resource::soundEffectRefusal(UINT64_MAX, 1)))),
        runs("SoundIsTheLongestEffectOfSilence",
             [](FixtureTree& t) {
                 replaceWithBytes(t.sounds() / "thud.wav", flacSilence(longestEffect, FlacLength::Told));
             }),
        runs("SoundIsAStreamedFlac",
             [](FixtureTree& t) {
                 replaceWithBytes(t.sounds() / "thud.wav", flacBytes(tone(2205), 22050, FlacLength::LeftBlank));
             }),
        runs("MusicIsAStreamedFlac",
             [](FixtureTree& t) {
                 replaceWithBytes(t.music() / "level1.wav", flacBytes(tone(22050), 22050, FlacLength::LeftBlank));
             }),
        // Found by fuzzing SFML's decoders (tests/fuzz/regressions).
        // libsndfile reads the 4 bytes of samples this header claims 2 GiB of.
        runs("SoundClaimingTwoGibOfSamples",
             [](FixtureTree& t) { replaceWithReproducer(t.sounds() / "thud.wav", "sounds/wav-data-claims-2gib.wav"); }),
        runs(
            "SoundWithNoSamples",
            [](FixtureTree& t) { replaceWithReproducer(t.sounds() / "thud.wav", "sounds/ogg-no-samples.ogg"); },
            skipping("res/audio/sounds/thud.wav", "sound holds no samples")),
        runs(
            "MusicAtAGigahertz",
            [](FixtureTree& t) { replaceWithReproducer(t.music() / "level1.wav", "music/wav-rate-1ghz.wav"); },
            withoutMusic("sound of 2 channels at 1000000000 Hz; the game plays 1, 2, 4, 6, 7 or 8 channels at up to "
                         "384000 Hz")),
        // libsndfile 1.2.0 loops for ever on these headers; the game gives
        // up on them and plays on, leaving each loop to itself.
        runs(
            "SoundWhoseHeaderNeverEnds",
            [](FixtureTree& t) { replaceWithReproducer(t.sounds() / "thud.wav", "sounds/wav-list-size-wraps.wav"); },
            skipping("res/audio/sounds/thud.wav", decoding::lateReason(decoding::Task::Sound))),
        runs(
            "MusicWhoseHeaderNeverEnds",
            [](FixtureTree& t) { replaceWithReproducer(t.music() / "level1.wav", "music/wav-list-size-wraps.wav"); },
            withoutMusic(decoding::lateReason(decoding::Task::OpenTrack))),
        // SFML's decoders would spin forever on a directory.
        runs("SoundsHoldADirectoryNamedWav", [](FixtureTree& t) { fs::create_directory(t.sounds() / "extra.wav"); }),
        runs(
            "SoundWithDataBeforeFormat",
            [](FixtureTree& t) { writeFile(t.sounds() / "thud.wav", wavDataBeforeFormat()); },
            skipping("res/audio/sounds/thud.wav", dataFirst)),
        // libsndfile needs no block alignment: it has the channels and the
        // sample size.
        runs("SoundWithZeroBlockAlignment",
             [](FixtureTree& t) { writeFile(t.sounds() / "thud.wav", wavWithZeroField(32, 2)); }),
        runs(
            "MusicIsADirectory", [](FixtureTree& t) { replaceWithDirectory(t.music() / "level1.wav"); },
            withoutMusic("a folder")),
        runs(
            "MusicIsAFifo", [](FixtureTree& t) { replaceWithFifo(t.music() / "level1.wav"); },
            withoutMusic("a named pipe")),
        runs(
            "MusicWithDataBeforeFormat",
            [](FixtureTree& t) { replaceWithBytes(t.music() / "level1.wav", wavDataBeforeFormat()); },
            withoutMusic("WAV sound: Error in WAV file. No 'data' chunk marker.")),
        runs(
            "MusicWithZeroChannels",
            [](FixtureTree& t) { replaceWithBytes(t.music() / "level1.wav", wavWithZeroField(22, 2)); },
            withoutMusic("WAV sound: Channel count is zero.")),
        runs(
            "MusicIsNotSound", [](FixtureTree& t) { replaceWithBytes(t.music() / "level1.wav", "just some words\n"); },
            withoutMusic("unknown format; the game reads WAV, W64, RF64, AIFF, AU, CAF, FLAC, Ogg Vorbis, Opus and MP3 "
                         "sounds")),
    };
}

std::vector<Row> displayRows()
{
    const Damage none = [](FixtureTree&) {};
    return {
        refuses("DisplayUnset", none, literal("korvandi: no X display to open a window on (DISPLAY is not set)"))
            .on(Server::DisplayUnset),
        refuses("DisplayEmpty", none, literal("korvandi: no X display to open a window on (DISPLAY is not set)"))
            .on(Server::DisplayEmpty),
        refuses("DisplayWithoutServer", none, "korvandi: cannot open the X display \":\\d+\"")
            .on(Server::DisplayWithoutServer),
    };
}

std::vector<Row> allRows()
{
    std::vector<Row> rows;
    for (auto group : {treeRows, missingKeyRows, damagedFileRows, nameRows, audioRows, displayRows}) {
        std::vector<Row> more = group();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

// ---------------------------------------------------------------------------
// Running a row

// After the first step the ground strip has moved from y 0 to 850 minus its
// height, or, for a ground tile of no height, the backdrop from y 0 to 87.
// Column 500 is clear of the status text and of the hero and the bag.
bool firstStepDrawn(const Screenshot& shot)
{
    const Layout layout;
    const int x = 500, top = layout.groundTop();
    if (!shot.contains(x, top) || !shot.contains(x, 86))
        return false;
    return (shot.at(x, top) == paint::ground && shot.at(x, top - 1) != paint::ground) ||
           (shot.at(x, 87) == paint::backdrop && shot.at(x, 86) == paint::black);
}

// A display number no X server on this machine has taken.
int displayWithoutServer()
{
    for (int n = 700; n < 1000; ++n) {
        const std::string number = std::to_string(n);
        std::error_code ignored;
        if (!fs::exists("/tmp/.X11-unix/X" + number, ignored) && !fs::exists("/tmp/.X" + number + "-lock", ignored))
            return n;
    }
    throw std::runtime_error("every display number from 700 to 999 is taken");
}

class DamagedResourcesTest : public ::testing::TestWithParam<Row> {
protected:
    DamagedResourcesTest() : tree(dir.path())
    {
        writeLevel(tree, Layout{});
        tree.writeMusic(wavBytes(tone(22050), 22050));
        tree.writeSound("thud", goodWav());
    }

    // The game without any X server: DISPLAY as the row says.
    RunResult runWithoutServer(Server server)
    {
        auto env = environmentWith({{"ALSOFT_DRIVERS", "null"}, {"DISPLAY", ""}});
        if (server == Server::DisplayEmpty)
            env["DISPLAY"] = "";
        else if (server == Server::DisplayWithoutServer)
            env["DISPLAY"] = ":" + std::to_string(displayWithoutServer());
        const fs::path errors = dir.path() / "korvandi.stderr";
        ChildProcess game({gameExecutable().string()}, dir.path(), env, dir.path() / "korvandi.stdout", errors);
        RunResult result;
        result.exit = game.waitExit(endTimeout);
        if (!result.exit)
            game.stop();
        result.stderrText = readFile(errors);
        return result;
    }

    void checkStderr(const Row& row, const std::string& text)
    {
        const std::vector<std::string> lines = linesOf(text);
        if (row.mostLines) {
            EXPECT_LE(lines.size(), *row.mostLines) << "lines on stderr in all; the first of them:\n"
                                                    << text.substr(0, 2000);
        }
        std::vector<std::string> ours;
        for (const std::string& line : lines) {
            if (line.rfind("korvandi:", 0) == 0)
                ours.push_back(line);
        }
        ASSERT_EQ(ours.size(), row.ours.size()) << "lines of the game's own; stderr:\n" << text;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_TRUE(std::regex_match(ours[i], std::regex(row.ours[i])))
                << "line: " << ours[i] << "\nwanted: " << row.ours[i];
        }
        if (row.sfml.empty())
            EXPECT_EQ(text.find("Failed to"), std::string::npos) << "SFML failed to load something:\n" << text;
        else
            EXPECT_TRUE(std::regex_search(text, std::regex(row.sfml)))
                << "SFML's message " << row.sfml << " is not in stderr:\n"
                << text;
    }

    TempDir dir;
    FixtureTree tree;
};

TEST_P(DamagedResourcesTest, RunsOrRefusesInOneLine)
{
    const Row& row = GetParam();
    row.damage(tree);

    if (row.outcome == Outcome::Refuses) {
        const RunResult result =
            row.server == Server::Own ? runUntilExit(dir.path(), endTimeout) : runWithoutServer(row.server);
        ASSERT_TRUE(result.exit) << "still running after " << endTimeout.count() << " ms; stderr:\n"
                                 << result.stderrText;
        EXPECT_TRUE(result.exit->exited && result.exit->code == 1) << result.exit->describe() << "; stderr:\n"
                                                                   << result.stderrText;
        checkStderr(row, result.stderrText);
        return;
    }

    GameOptions options;
    options.windowTimeout = frameTimeout;
    GameSession game(dir.path(), options);
    FamilyPeak family(game.process().pid());
    auto ended = [&] {
        const auto status = game.process().waitExit(Ms(0));
        return (status ? status->describe() : std::string("still running")) + "; stderr:\n" + game.stderrText();
    };
    ASSERT_NE(game.waitForWindow(), nullptr) << "no window: " << ended();
    // Polled until the first step shows, or the game is gone.
    Screenshot first;
    waitUntil(
        [&] {
            if (!game.process().running())
                return true;
            const Screenshot shot = game.frame();
            if (shot.valid() && firstStepDrawn(shot))
                first = shot;
            return first.valid();
        },
        frameTimeout, Ms(4));
    ASSERT_TRUE(first.valid()) << "no frame after the first step: " << ended();
    if (row.sight) {
        EXPECT_TRUE(row.sight->holds(first, tree))
            << "the first frame does not show " << row.sight->says << "; saved as "
            << saveFailureShot(first, "DamagedResources." + row.name);
    }
    if (!sanitized && runsItself()) {
        const std::optional<long> peak = family.kib();
        ASSERT_TRUE(peak) << "no peak memory for the game: " << ended();
        EXPECT_LE(*peak, row.mostPeak.value_or(mostPeakKiB))
            << "peak memory in KiB by the first step, of " << family.describe();
    }
    // After the first frame only the track's decoder runs beside the game.
    if (runsItself()) {
        EXPECT_LE(childrenOf(game.process().pid()).size(), 1u) << "processes of the game's beside it";
    }
    const auto status = game.quitWithEscape(escapeTimeout);
    ASSERT_TRUE(status) << "still running " << escapeTimeout.count() << " ms after Escape";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << "; stderr:\n" << game.stderrText();
    checkStderr(row, game.stderrText());
}

// Numbered rows, printed by name: ctest's discovery then names each test
// after its row (DamagedResourcesTest.RunsOrRefusesInOneLine/NoMusicFile).
INSTANTIATE_TEST_SUITE_P(, DamagedResourcesTest, ::testing::ValuesIn(allRows()));

} // namespace
} // namespace e2e
