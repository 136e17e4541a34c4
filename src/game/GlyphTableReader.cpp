// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/GlyphTableReader.h"

#include "shared/ResourceLimits.h"

#include <cstdlib>
#include <cstring>
#include <utility>

using glyphs::ContourEnd;
using glyphs::GlyphRecord;
using glyphs::KerningRecord;
using glyphs::PointRecord;
using glyphs::TableHeader;

namespace {

// The table's bytes, read a record at a time from the front.
class Records {
public:
    explicit Records(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    // Takes the next record without checking that enough bytes are left: the callers ask only for
    // as many records as the checked counts allow, in the order the table holds them.
    template <typename Record>
    Record next()
    {
        Record record;
        // Copied rather than cast in place, since a record may start at an offset its type's
        // alignment does not allow.
        std::memcpy(&record, bytes.data() + at, sizeof record);
        at += sizeof record;
        return record;
    }

private:
    std::vector<unsigned char> bytes;
    std::size_t at = 0;
};

std::string glyphName(std::size_t index)
{
    return "glyph " + std::to_string(index);
}

// Takes the value in 64 bits, so that the lowest 32-bit number, whose absolute value does not fit
// 32 bits, is measured rightly.
bool within(std::int64_t value, std::int32_t reach)
{
    return std::llabs(value) <= reach;
}

// Checks the counts before anything is read by them, the glyph count first since the limit on
// kerning pairs is worked out from it.
std::string headerFault(const TableHeader& header, std::uint64_t written)
{
    if (header.glyphCount == 0 || header.glyphCount > resource::drawnGlyphCount)
        return "a glyph table of " + std::to_string(header.glyphCount) + " glyphs (1 to " +
               std::to_string(resource::drawnGlyphCount) + ")";
    // Each ordered pair of glyphs may be kerned once, a glyph with itself included: 3 glyphs allow
    // 9 pairs. The product is taken in 64 bits so that it cannot wrap.
    const std::uint64_t most = std::uint64_t{header.glyphCount} * header.glyphCount;
    if (header.kerningCount > most)
        return "a glyph table of " + std::to_string(header.kerningCount) + " kerning pairs among " +
               std::to_string(header.glyphCount) + " glyphs";
    // The counts must account for the written bytes exactly. This is what lets Records read on
    // without a bounds check of its own.
    if (glyphs::tableBytes(header) != written)
        return "a glyph table whose counts take " + std::to_string(glyphs::tableBytes(header)) + " bytes, where " +
               std::to_string(written) + " were written";
    return glyphs::metricsFault(header);
}

// Checks a glyph's own numbers before its contours and points are read; `previous` is the
// character of the glyph before it, and is not looked at for glyph 0.
std::string recordFault(const GlyphRecord& record, std::size_t index, std::uint32_t previous, std::int32_t reach)
{
    // Plain char may be signed: without the casts, a limit above 127 would turn negative and
    // compare wrongly.
    const bool drawn = record.character >= static_cast<unsigned char>(resource::firstDrawnCharacter) &&
                       record.character <= static_cast<unsigned char>(resource::lastDrawnCharacter);
    // Glyph 0 must carry character 0. The rest must be drawn characters, strictly increasing, so a
    // repeated character is refused as well as one out of order.
    if (index == 0 ? record.character != 0 : !drawn || record.character <= previous)
        return glyphName(index) + " of character " + std::to_string(record.character) + ", out of place";
    if (record.advance < 0 || record.advance > reach)
        return glyphName(index) + " advancing " + std::to_string(record.advance) + " font units";
    if (record.pointCount > resource::mostTableGlyphPoints)
        return glyphName(index) + " of " + std::to_string(record.pointCount) + " points";
    if (record.contourCount > resource::mostTableGlyphContours)
        return glyphName(index) + " of " + std::to_string(record.contourCount) + " contours";
    return "";
}

// Each contour ends past the one before it, the last on the glyph's last
// point; a glyph of no contours has no points.
std::string contourFault(const CheckedGlyph& glyph, std::size_t index)
{
    // Starts one before the first point, so that a first contour ending on point 0 passes. It is
    // signed and 64 bits wide, so -1 compares as less than any end.
    std::int64_t previous = -1;
    for (const std::uint32_t end : glyph.contourEnds) {
        if (end <= previous || end >= glyph.points.size())
            return glyphName(index) + " whose contours end at point " + std::to_string(end) + " after " +
                   std::to_string(previous) + ", of " + std::to_string(glyph.points.size());
        previous = end;
    }
    // With 7 points, ends 3 and 6 give 6 + 1 = 7 and pass, while ends 3 and 5 leave a point
    // outside every contour. With no contours the sum is 0, so there must be no points.
    if (previous + 1 != static_cast<std::int64_t>(glyph.points.size()))
        return glyphName(index) + " of " + std::to_string(glyph.points.size()) + " points, its contours " +
               std::to_string(previous + 1);
    return "";
}

std::string pointFault(const PointRecord& point, std::size_t index, std::int32_t reach)
{
    if (point.onCurve > 1)
        return glyphName(index) + " with a point neither on nor off the curve";
    if (!within(point.x, reach) || !within(point.y, reach))
        return glyphName(index) + " with a point at (" + std::to_string(point.x) + ", " + std::to_string(point.y) +
               "), beyond " + std::to_string(reach) + " font units";
    return "";
}

// Both glyph indices must exist, and `previous` is null for the first pair only.
std::string kerningFault(const KerningRecord& pair, const KerningRecord* previous, std::size_t glyphCount,
                         std::int32_t reach)
{
    if (pair.left >= glyphCount || pair.right >= glyphCount)
        return "kerning from glyph " + std::to_string(pair.left) + " to glyph " + std::to_string(pair.right) + ", of " +
               std::to_string(glyphCount);
    // Ordered by left glyph, then right: (2, 5), (2, 6), (3, 1) passes, while a second (2, 5) is
    // refused as a duplicate.
    if (previous != nullptr &&
        (pair.left < previous->left || (pair.left == previous->left && pair.right <= previous->right)))
        return "kerning pairs out of order";
    if (!within(pair.value, reach))
        return "kerning of " + std::to_string(pair.value) + " font units";
    return "";
}

// The glyph records, then each glyph's contours and points in turn, every
// count held to what is left of the table's.
std::string glyphsFault(Records& records, CheckedGlyphs& font)
{
    const TableHeader& header = font.header;
    const std::int32_t reach = resource::glyphReach(header.unitsPerEm);
    // Summed in 64 bits, so that many 32-bit counts cannot wrap round to the header's totals.
    std::uint64_t contours = 0;
    std::uint64_t points = 0;
    for (std::size_t i = 0; i < header.glyphCount; ++i) {
        CheckedGlyph glyph;
        glyph.record = records.next<GlyphRecord>();
        // The list is still empty at glyph 0, where back() would be undefined.
        const std::uint32_t previous = i == 0 ? 0 : font.glyphs.back().record.character;
        if (std::string fault = recordFault(glyph.record, i, previous, reach); !fault.empty())
            return fault;
        contours += glyph.record.contourCount;
        points += glyph.record.pointCount;
        font.glyphs.push_back(std::move(glyph));
    }
    // The table's size was checked against the header's totals, not the glyphs' own counts. Glyphs
    // of 4 and 7 points under a total of 10 would read one point too many, so they are refused
    // before any contour or point is read.
    if (contours != header.contourCount || points != header.pointCount)
        return "glyphs of " + std::to_string(contours) + " contours and " + std::to_string(points) +
               " points, in a table of " + std::to_string(header.contourCount) + " and " +
               std::to_string(header.pointCount);
    // The contour ends of all glyphs lie before the first point, hence two loops: reading a
    // glyph's points straight after its own ends would take the wrong bytes.
    for (CheckedGlyph& glyph : font.glyphs) {
        for (std::uint32_t c = 0; c < glyph.record.contourCount; ++c)
            glyph.contourEnds.push_back(records.next<ContourEnd>().lastPoint);
    }
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        CheckedGlyph& glyph = font.glyphs[i];
        for (std::uint32_t p = 0; p < glyph.record.pointCount; ++p) {
            glyph.points.push_back(records.next<PointRecord>());
            if (std::string fault = pointFault(glyph.points.back(), i, reach); !fault.empty())
                return fault;
        }
        // Checked only once the glyph's points are all in, since the ends are measured against how
        // many there are.
        if (std::string fault = contourFault(glyph, i); !fault.empty())
            return fault;
    }
    return "";
}

} // namespace

GlyphTableRead readGlyphTable(const unsigned char* room, std::uint64_t written)
{
    GlyphTableRead read;
    if (written < sizeof(TableHeader)) {
        read.fault = "a glyph table of " + std::to_string(written) + " bytes, shorter than its header";
        return read;
    }
    // From here on only the copy is read, so each number that is checked is the same one that is
    // kept.
    Records records(std::vector<unsigned char>(room, room + written));
    CheckedGlyphs& font = read.font;
    font.header = records.next<TableHeader>();
    read.fault = headerFault(font.header, written);
    if (read.fault.empty())
        read.fault = glyphsFault(records, font);
    const std::int32_t reach = resource::glyphReach(font.header.unitsPerEm);
    // Does not run at all after an earlier fault, when the reading position may be short of the
    // kerning records.
    for (std::uint32_t k = 0; read.fault.empty() && k < font.header.kerningCount; ++k) {
        const KerningRecord pair = records.next<KerningRecord>();
        // The pointer to the last pair is used before push_back, which may move the list and leave
        // it dangling.
        read.fault =
            kerningFault(pair, font.kerning.empty() ? nullptr : &font.kerning.back(), font.glyphs.size(), reach);
        font.kerning.push_back(pair);
    }
    // A fault may leave glyphs or pairs half read, the faulty one among them; none of them reach
    // the caller.
    if (!read.fault.empty())
        read.font = CheckedGlyphs();
    return read;
}
