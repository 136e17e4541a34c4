// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/TrueTypeWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// Big-endian bytes, as every sfnt table holds its numbers.
class Bytes {
public:
    void u8(unsigned value) { data.push_back(static_cast<unsigned char>(value)); }
    // Bits above the low sixteen are dropped without notice, so a caller must pass a value that
    // fits: 0x1234 goes out as 0x12, 0x34, and 0x11234 would give the same two bytes.
    void u16(unsigned value)
    {
        u8(value >> 8 & 0xFF);
        u8(value & 0xFF);
    }
    // The casts keep the two's complement bits, so -2 is written as 0xFF, 0xFE.
    void i16(std::int32_t value) { u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    void u32(std::uint32_t value)
    {
        u16(value >> 16);
        u16(value & 0xFFFF);
    }
    // Copies exactly four characters and no terminator, so the name must be at least four long.
    void tag(const char* name) { data.insert(data.end(), name, name + 4); }
    void zeros(std::size_t count) { data.insert(data.end(), count, 0); }
    // The outer remainder turns a gap of 4 into 0: six bytes get two more, eight get none.
    void padTo4() { zeros((4 - data.size() % 4) % 4); }
    void append(const std::vector<unsigned char>& more) { data.insert(data.end(), more.begin(), more.end()); }
    // Overwrites four bytes that must already be there; the vector does not grow.
    void setU32(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }

    std::vector<unsigned char> data;
};

// In font units. The all-zero box also stands for a glyph without points.
struct Box {
    std::int32_t xMin = 0;
    std::int32_t yMin = 0;
    std::int32_t xMax = 0;
    std::int32_t yMax = 0;
};

Box boxOf(const CheckedGlyph& glyph)
{
    if (glyph.points.empty())
        return {};
    // Starting from the first point, not from zeros, keeps the origin out of it: points from x =
    // 50 to 200 give an xMin of 50. Off-curve points count as well.
    Box box{glyph.points[0].x, glyph.points[0].y, glyph.points[0].x, glyph.points[0].y};
    for (const glyphs::PointRecord& point : glyph.points) {
        box.xMin = std::min(box.xMin, point.x);
        box.yMin = std::min(box.yMin, point.y);
        box.xMax = std::max(box.xMax, point.x);
        box.yMax = std::max(box.yMax, point.y);
    }
    return box;
}

// A simple glyph: every point's flag on its own, its coordinates as 16-bit
// differences from the point before, which the checked reach allows.
std::vector<unsigned char> glyfEntry(const CheckedGlyph& glyph, const Box& box)
{
    Bytes out;
    // No bytes at all, so the glyph's two neighbouring loca offsets are equal, which is how
    // TrueType marks a glyph without an outline.
    if (glyph.points.empty())
        return out.data;
    out.i16(static_cast<std::int32_t>(glyph.contourEnds.size()));
    out.i16(box.xMin);
    out.i16(box.yMin);
    out.i16(box.xMax);
    out.i16(box.yMax);
    for (const std::uint32_t end : glyph.contourEnds)
        out.u16(end);
    // The length of the instructions, which must stand here even when there are none.
    out.u16(0);
    // Bit 0 of a flag means on the curve. The other bits stay clear, which tells the reader that
    // no flag repeats and that both coordinates are full 16-bit differences, so onCurve must be 0
    // or 1.
    for (const glyphs::PointRecord& point : glyph.points)
        out.u8(point.onCurve);
    // All x differences come before all y differences, each run starting from 0: x of 10, 50, 30
    // is written as 10, 40, -20.
    std::int32_t at = 0;
    for (const glyphs::PointRecord& point : glyph.points) {
        out.i16(point.x - at);
        at = point.x;
    }
    at = 0;
    for (const glyphs::PointRecord& point : glyph.points) {
        out.i16(point.y - at);
        at = point.y;
    }
    out.padTo4();
    return out.data;
}

// The boxes run parallel to the font's glyphs, one for each, empty glyphs included; fontBox, hhea
// and hmtx index both with the same number.
struct Glyf {
    Bytes glyf;
    Bytes loca;
    std::vector<Box> boxes;
};

Glyf glyfAndLoca(const CheckedGlyphs& font)
{
    Glyf written;
    for (const CheckedGlyph& glyph : font.glyphs) {
        written.boxes.push_back(boxOf(glyph));
        // Taken before the glyph is appended, so it is where the glyph starts.
        written.loca.u32(static_cast<std::uint32_t>(written.glyf.data.size()));
        written.glyf.append(glyfEntry(glyph, written.boxes.back()));
    }
    // One offset more than there are glyphs, as a glyph's length is the next offset less its own:
    // entries of 0, 32 and 20 bytes give 0, 0, 32, 52.
    written.loca.u32(static_cast<std::uint32_t>(written.glyf.data.size()));
    return written;
}

Box fontBox(const std::vector<Box>& boxes, const CheckedGlyphs& font)
{
    Box all;
    bool first = true;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // An empty glyph's zero box would pull the font's box out to the origin.
        if (font.glyphs[i].points.empty())
            continue;
        all = first ? boxes[i]
                    : Box{std::min(all.xMin, boxes[i].xMin), std::min(all.yMin, boxes[i].yMin),
                          std::max(all.xMax, boxes[i].xMax), std::max(all.yMax, boxes[i].yMax)};
        first = false;
    }
    return all;
}

// The largest power of two at most `count`, and its log, as the binary
// searches of cmap, kern and the table directory are given them.
struct Search {
    unsigned power = 1;
    unsigned log = 0;
};

// For 11 this gives 8 and 3, for 1 it gives 1 and 0. A count of 0 gives a power of 1 too, and the
// callers' count less power would wrap, so they pass at least 1.
Search searchOf(unsigned count)
{
    Search search;
    while (search.power * 2 <= count) {
        search.power *= 2;
        ++search.log;
    }
    return search;
}

Bytes head(const CheckedGlyphs& font, const Box& box)
{
    Bytes out;
    // Two 4-byte numbers put checkSumAdjustment at byte 8 of the table, where writeTrueType fills
    // it in; a field added before it would break that.
    out.u32(0x00010000);
    out.u32(0x00010000);
    // checkSumAdjustment, set once the whole font is written.
    out.u32(0);
    out.u32(0x5F0F3CF5);
    // The baseline at y = 0, the left side bearing at x = 0.
    out.u16(0x0003);
    out.u16(static_cast<unsigned>(font.header.unitsPerEm));
    // Created and modified: the same for every font written, 2026's start
    // in seconds from 1904's.
    for (int i = 0; i < 2; ++i) {
        // The dates are 64 bits wide: the high half is zero, the low half holds the seconds.
        out.u32(0);
        out.u32(3850070400u);
    }
    out.i16(box.xMin);
    out.i16(box.yMin);
    out.i16(box.xMax);
    out.i16(box.yMax);
    out.u16(0);
    out.u16(8);
    out.i16(2);
    // loca of 32-bit offsets; glyf of this format.
    out.i16(1);
    out.i16(0);
    return out;
}

Bytes hhea(const CheckedGlyphs& font, const std::vector<Box>& boxes)
{
    std::int32_t advanceMax = 0;
    std::int32_t minLeft = 0;
    std::int32_t minRight = 0;
    std::int32_t maxExtent = 0;
    bool first = true;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const std::int32_t advance = font.glyphs[i].record.advance;
        // Before the test for points, so that a glyph with an advance but no outline, such as a
        // space, still counts. The bearings and the extent are taken from outlines only.
        advanceMax = std::max(advanceMax, advance);
        if (font.glyphs[i].points.empty())
            continue;
        const Box& box = boxes[i];
        const std::int32_t left = box.xMin;
        // An advance of 600 with an xMax of 550 leaves 50; an outline reaching past its advance
        // makes it negative.
        const std::int32_t right = advance - box.xMax;
        // The left bearing plus the outline's width, xMin + (xMax - xMin), which comes to xMax.
        const std::int32_t extent = box.xMax;
        minLeft = first ? left : std::min(minLeft, left);
        minRight = first ? right : std::min(minRight, right);
        maxExtent = first ? extent : std::max(maxExtent, extent);
        first = false;
    }
    // The descender is negative below the baseline, so it is added in the line gap: a height of
    // 1100 with 800 and -200 leaves 100.
    const glyphs::TableHeader& metrics = font.header;
    Bytes out;
    out.u32(0x00010000);
    out.i16(metrics.ascender);
    out.i16(metrics.descender);
    // FreeType's height is the ascender less the descender and this gap.
    out.i16(metrics.height - metrics.ascender + metrics.descender);
    out.u16(static_cast<unsigned>(advanceMax));
    out.i16(minLeft);
    out.i16(minRight);
    out.i16(maxExtent);
    // A caret rising 1 and running 0 stands upright.
    out.i16(1);
    out.i16(0);
    out.i16(0);
    out.zeros(8);
    out.i16(0);
    // Each glyph has a full advance and bearing pair in hmtx, so this count must match the pairs
    // written there.
    out.u16(static_cast<unsigned>(font.glyphs.size()));
    return out;
}

Bytes maxp(const CheckedGlyphs& font)
{
    std::size_t points = 0;
    std::size_t contours = 0;
    // The two maxima are taken apart and may come from different glyphs.
    for (const CheckedGlyph& glyph : font.glyphs) {
        points = std::max(points, glyph.points.size());
        contours = std::max(contours, glyph.contourEnds.size());
    }
    Bytes out;
    out.u32(0x00010000);
    out.u16(static_cast<unsigned>(font.glyphs.size()));
    out.u16(static_cast<unsigned>(points));
    out.u16(static_cast<unsigned>(contours));
    // No composite glyphs; no instructions, so no zone points, storage,
    // functions or stack beyond the glyph zone.
    out.u16(0);
    out.u16(0);
    out.u16(2);
    out.zeros(16);
    return out;
}

Bytes os2(const CheckedGlyphs& font)
{
    std::int64_t advances = 0;
    // Above every other 16-bit character, so the first one found replaces it; if still there at
    // the end, no glyph had a character and 0 is written instead.
    std::uint32_t first = 0xFFFF;
    std::uint32_t last = 0;
    for (const CheckedGlyph& glyph : font.glyphs) {
        advances += glyph.record.advance;
        if (glyph.record.character != 0) {
            first = std::min(first, glyph.record.character);
            last = std::max(last, glyph.record.character);
        }
    }
    const glyphs::TableHeader& metrics = font.header;
    Bytes out;
    out.u16(4);
    // The mean advance over all glyphs, rounded toward zero: 500 and 601 give 550. The division
    // needs at least one glyph.
    out.i16(static_cast<std::int32_t>(advances / static_cast<std::int64_t>(font.glyphs.size())));
    // Regular weight, normal width, embeddable without restrictions.
    out.u16(400);
    out.u16(5);
    out.u16(0);
    // Sub- and superscripts, strikeout, family class, PANOSE: none said.
    out.zeros(22 + 10);
    // Basic Latin.
    out.u32(1);
    out.zeros(12);
    out.tag("KRVD");
    // Regular.
    out.u16(0x0040);
    out.u16(first == 0xFFFF ? 0 : first);
    out.u16(last);
    out.i16(metrics.ascender);
    out.i16(metrics.descender);
    out.i16(metrics.height - metrics.ascender + metrics.descender);
    // These two are unsigned distances up and down from the baseline, so a descender of -200
    // becomes 200, and one of the wrong sign becomes 0 instead of wrapping to a huge number.
    out.u16(static_cast<unsigned>(std::max(metrics.ascender, 0)));
    out.u16(static_cast<unsigned>(std::max(-metrics.descender, 0)));
    // Latin 1.
    out.u32(1);
    out.u32(0);
    out.zeros(4);
    out.u16(0);
    out.u16(' ');
    // The longest run of glyphs a reader must look at together: two for a kerning pair.
    out.u16(metrics.kerningCount > 0 ? 2 : 1);
    return out;
}

Bytes hmtx(const CheckedGlyphs& font, const std::vector<Box>& boxes)
{
    Bytes out;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        out.u16(static_cast<unsigned>(font.glyphs[i].record.advance));
        // The left bearing equals xMin, which keeps the promise in head's flags that the bearing
        // point lies at x = 0.
        out.i16(boxes[i].xMin);
    }
    return out;
}

// Platform 3 (Windows), encoding 1 (Unicode BMP), format 4: a segment for
// each run of characters whose glyphs follow one another, then the one
// segment that ends every map.
Bytes cmap(const CheckedGlyphs& font)
{
    struct Segment {
        unsigned start;
        unsigned end;
        unsigned glyph;
    };
    std::vector<Segment> segments;
    // Glyph 0 stands for missing characters and gets no mapping. Segments come out in glyph order
    // and format 4 wants them ascending, so the characters must rise from glyph 1 on.
    for (std::size_t i = 1; i < font.glyphs.size(); ++i) {
        const unsigned character = font.glyphs[i].record.character;
        // Glyphs 1 to 3 for 65 to 67 and glyph 4 for 97 make two segments: 65 to 67 from glyph 1,
        // and 97 alone from glyph 4.
        if (!segments.empty() && segments.back().end + 1 == character &&
            segments.back().glyph + (character - segments.back().start) == i)
            segments.back().end = character;
        else
            segments.push_back({character, character, static_cast<unsigned>(i)});
    }
    segments.push_back({0xFFFF, 0xFFFF, 0});
    const unsigned count = static_cast<unsigned>(segments.size());
    const Search search = searchOf(count);
    Bytes out;
    out.u16(0);
    out.u16(1);
    out.u16(3);
    out.u16(1);
    // Where the subtable starts: after 4 bytes of header and one encoding record of 8.
    out.u32(12);
    out.u16(4);
    // Fourteen bytes of header, two of padding, and four 16-bit arrays with an entry for each
    // segment: 40 bytes for three segments.
    out.u16(16 + 8 * count);
    out.u16(0);
    // The search fields count bytes, two to a segment: three segments give 6, 4, 1 and 2.
    out.u16(2 * count);
    out.u16(2 * search.power);
    out.u16(search.log);
    out.u16(2 * count - 2 * search.power);
    for (const Segment& segment : segments)
        out.u16(segment.end);
    // The padding the format puts between the end and the start characters.
    out.u16(0);
    for (const Segment& segment : segments)
        out.u16(segment.start);
    // A reader adds this to the character, modulo 65536: start 65 at glyph 1 gives 0xFFC0, which
    // takes 66 to glyph 2. The last segment's 1 takes 0xFFFF to glyph 0.
    for (const Segment& segment : segments)
        out.u16((segment.glyph - segment.start) & 0xFFFF);
    // A zero range offset means the difference alone finds the glyph, with no glyph array after
    // it.
    for (std::size_t i = 0; i < segments.size(); ++i)
        out.u16(0);
    return out;
}

Bytes kern(const CheckedGlyphs& font)
{
    const unsigned count = static_cast<unsigned>(font.kerning.size());
    const Search search = searchOf(count);
    Bytes out;
    out.u16(0);
    out.u16(1);
    out.u16(0);
    // Six bytes of subtable header, eight of search fields, six for each pair.
    out.u16(14 + 6 * count);
    // Horizontal kerning, format 0.
    out.u16(0x0001);
    out.u16(count);
    // In bytes again, six to a pair: five pairs give 24, 2 and 6.
    out.u16(6 * search.power);
    out.u16(search.log);
    out.u16(6 * (count - search.power));
    // Written in the order given; format 0 is searched by left, then right glyph, so the pairs
    // must already be sorted that way.
    for (const glyphs::KerningRecord& pair : font.kerning) {
        out.u16(pair.left);
        out.u16(pair.right);
        out.i16(pair.value);
    }
    return out;
}

// The family, style, unique, full, version and PostScript names, in
// UTF-16 for platform 3.
Bytes name()
{
    const std::array<std::string, 6> names = {"Korvandi",         "Regular",     "Korvandi Regular 1.0",
                                              "Korvandi Regular", "Version 1.0", "Korvandi-Regular"};
    const unsigned count = static_cast<unsigned>(names.size());
    Bytes out;
    out.u16(0);
    out.u16(count);
    // Where the text starts, after the header and 12 bytes for each record: 78 for six names. The
    // offsets in the records count from there.
    out.u16(6 + 12 * count);
    unsigned offset = 0;
    for (unsigned id = 0; id < count; ++id) {
        // Two bytes to a character: "Korvandi" takes 16, so "Regular" starts at offset 16 and the
        // third name at 30.
        const unsigned length = static_cast<unsigned>(2 * names[id].size());
        out.u16(3);
        out.u16(1);
        out.u16(0x0409);
        // A name's place in the array sets its id, so the order of the names matters.
        out.u16(id + 1);
        out.u16(length);
        out.u16(offset);
        offset += length;
    }
    // In the order of the records, as their offsets were added up that way.
    for (const std::string& text : names) {
        // Widening each char to 16 bits is UTF-16 only while the names stay ASCII.
        for (const char character : text)
            out.u16(static_cast<unsigned char>(character));
    }
    return out;
}

Bytes post(const CheckedGlyphs& font)
{
    // With a position of -100 and a thickness of 50, -75 is written and FreeType arrives at -100
    // again.
    const glyphs::TableHeader& metrics = font.header;
    Bytes out;
    // Version 3 stores no glyph names.
    out.u32(0x00030000);
    out.u32(0);
    // FreeType takes half the thickness off the position it reads.
    out.i16(metrics.underlinePosition + metrics.underlineThickness / 2);
    out.i16(metrics.underlineThickness);
    out.zeros(20);
    return out;
}

std::uint32_t checksum(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t length)
{
    std::uint32_t sum = 0;
    // Adds big-endian words modulo 2^32; bytes missing from the last word count as zero.
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4; ++j)
            word = word << 8 | (i + j < length ? bytes[from + i + j] : 0u);
        sum += word;
    }
    return sum;
}

struct Table {
    const char* tag;
    Bytes bytes;
};

} // namespace

std::vector<unsigned char> writeTrueType(const CheckedGlyphs& font)
{
    Glyf glyf = glyfAndLoca(font);
    // By tag, as the directory lists them.
    std::vector<Table> tables;
    tables.push_back({"OS/2", os2(font)});
    tables.push_back({"cmap", cmap(font)});
    tables.push_back({"glyf", std::move(glyf.glyf)});
    tables.push_back({"head", head(font, fontBox(glyf.boxes, font))});
    tables.push_back({"hhea", hhea(font, glyf.boxes)});
    tables.push_back({"hmtx", hmtx(font, glyf.boxes)});
    // Besides being needless, an empty kern table would have no valid search fields, as searchOf
    // needs a count of at least 1.
    if (!font.kerning.empty())
        tables.push_back({"kern", kern(font)});
    // Only glyf and loca are moved out of the struct; its boxes stay valid for the tables that
    // read them.
    tables.push_back({"loca", std::move(glyf.loca)});
    tables.push_back({"maxp", maxp(font)});
    tables.push_back({"name", name()});
    tables.push_back({"post", post(font)});
    const unsigned count = static_cast<unsigned>(tables.size());
    const Search search = searchOf(count);
    Bytes out;
    out.u32(0x00010000);
    out.u16(count);
    // In bytes, 16 to a directory record: eleven tables give 128, 3 and 48.
    out.u16(16 * search.power);
    out.u16(search.log);
    out.u16(16 * (count - search.power));
    // The first table follows the header and the directory: byte 188 with eleven tables. Both
    // parts are multiples of 4, and each table is padded, so every table starts on a multiple of
    // 4.
    std::size_t offset = 12 + 16 * std::size_t{count};
    std::size_t headAt = 0;
    for (Table& table : tables) {
        // Taken before the padding, as the directory gives a table's true length, while the
        // offsets step over the padded one.
        const std::size_t length = table.bytes.data.size();
        table.bytes.padTo4();
        out.tag(table.tag);
        // For head this sum is taken while checkSumAdjustment is still zero, as the format wants,
        // so the adjustment must not be set before this loop.
        out.u32(checksum(table.bytes.data, 0, table.bytes.data.size()));
        out.u32(static_cast<std::uint32_t>(offset));
        out.u32(static_cast<std::uint32_t>(length));
        if (std::string(table.tag) == "head")
            headAt = offset;
        offset += table.bytes.data.size();
    }
    // The same order as the loop above, or the offsets in the directory would point at the wrong
    // tables.
    for (const Table& table : tables)
        out.append(table.bytes.data);
    // Last: what makes the whole font's sum the magic number.
    out.setU32(headAt + 8, 0xB1B0AFBA - checksum(out.data, 0, out.data.size()));
    return out.data;
}
