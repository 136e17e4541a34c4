// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/decoders/GlyphExtraction.h"

#include "shared/GlyphTable.h"
#include "shared/ResourceLimits.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace resource {

namespace {

using glyphs::ContourEnd;
using glyphs::GlyphRecord;
using glyphs::KerningRecord;
using glyphs::PointRecord;
using glyphs::TableHeader;

// A traced bitmap pixel is this many font units a side: the 26.6 pixels
// FreeType gives a strike's metrics in are then font units as they stand.
constexpr std::int32_t unitsPerPixel = 64;

std::string characterName(FT_ULong character)
{
    return character == 0 ? std::string(".notdef") : "'" + std::string(1, static_cast<char>(character)) + "'";
}

// One glyph's outline as the table holds it, grown a point at a time
// within the glyph's limits.
class GlyphOutline {
public:
    explicit GlyphOutline(std::int32_t reach) : reach(reach) {}

    bool add(long x, long y, bool onCurve)
    {
        if (points.size() >= mostTableGlyphPoints)
            return failed("has more than " + std::to_string(mostTableGlyphPoints) + " points as the game draws it");
        if (x < -reach || x > reach || y < -reach || y > reach)
            return failed("reaches beyond " + std::to_string(reach) + " font units from its origin");
        points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), onCurve ? 1u : 0u});
        return true;
    }

    // Ends the contour begun after the last one; an empty one is dropped.
    bool endContour(bool reversed)
    {
        const std::size_t first = ends.empty() ? 0 : ends.back().lastPoint + 1;
        if (first == points.size())
            return true;
        if (ends.size() >= mostTableGlyphContours)
            return failed("has more than " + std::to_string(mostTableGlyphContours) + " contours");
        // TrueType's outer contours run clockwise, CFF's the other way.
        if (reversed)
            std::reverse(points.begin() + static_cast<std::ptrdiff_t>(first) + 1, points.end());
        ends.push_back({static_cast<std::uint32_t>(points.size() - 1)});
        return true;
    }

    // The walk closes a contour with a line back to its start.
    void dropClosingPoint()
    {
        const std::size_t first = ends.empty() ? 0 : ends.back().lastPoint + 1;
        if (points.size() >= first + 2 && points.back().onCurve == 1 && points.back().x == points[first].x &&
            points.back().y == points[first].y)
            points.pop_back();
    }

    std::vector<PointRecord> points;
    std::vector<ContourEnd> ends;
    // Why the glyph cannot be held, the glyph's name to come before it.
    std::string fault;

private:
    bool failed(std::string why)
    {
        fault = std::move(why);
        return false;
    }

    const std::int32_t reach;
};

// A CFF or Type 1 outline walked segment by segment, its cubics split into
// quadratics: a piece of a cubic between t0 and t1 has the control points
// B(t0) + h/3 B'(t0) and B(t1) - h/3 B'(t1), and the quadratic that meets
// its ends and tangents, control (3 (c1 + c2) - (p0 + p3)) / 4, is within
// sqrt(3)/36 times the length of the piece's third difference of it. That
// difference shrinks with the cube of the pieces' number.
class QuadraticWalk {
public:
    QuadraticWalk(GlyphOutline& outline, double tolerance, bool reversed)
        : outline(outline), tolerance(tolerance), reversed(reversed)
    {
    }

    bool walk(FT_Outline& source)
    {
        FT_Outline_Funcs steps{};
        steps.move_to = [](const FT_Vector* to, void* walk) { return of(walk).moveTo(*to); };
        steps.line_to = [](const FT_Vector* to, void* walk) { return of(walk).point(*to, true); };
        steps.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* walk) {
            return of(walk).point(*control, false) != 0 ? 1 : of(walk).point(*to, true);
        };
        steps.cubic_to = [](const FT_Vector* first, const FT_Vector* second, const FT_Vector* to, void* walk) {
            return of(walk).cubicTo(*first, *second, *to);
        };
        if (FT_Outline_Decompose(&source, &steps, this) != 0)
            return false;
        return close();
    }

private:
    static QuadraticWalk& of(void* walk) { return *static_cast<QuadraticWalk*>(walk); }

    bool close()
    {
        outline.dropClosingPoint();
        return outline.endContour(reversed);
    }

    int moveTo(const FT_Vector& to)
    {
        if (!close())
            return 1;
        return point(to, true);
    }

    int point(const FT_Vector& to, bool onCurve)
    {
        at = to;
        return outline.add(to.x, to.y, onCurve) ? 0 : 1;
    }

    int cubicTo(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to)
    {
        const double p0[2] = {double(at.x), double(at.y)};
        const double p1[2] = {double(c1.x), double(c1.y)};
        const double p2[2] = {double(c2.x), double(c2.y)};
        const double p3[2] = {double(to.x), double(to.y)};
        const double third = std::hypot(p3[0] - 3 * p2[0] + 3 * p1[0] - p0[0], p3[1] - 3 * p2[1] + 3 * p1[1] - p0[1]);
        const double error = std::sqrt(3.0) / 36 * third;
        // Points are held to the glyph's limit as they come.
        const double wanted = std::ceil(std::cbrt(error / tolerance));
        const int pieces = static_cast<int>(std::clamp(wanted, 1.0, double(mostTableGlyphPoints)));
        const auto curve = [&](double t, int axis) {
            const double s = 1 - t;
            return s * s * s * p0[axis] + 3 * s * s * t * p1[axis] + 3 * s * t * t * p2[axis] + t * t * t * p3[axis];
        };
        const auto slope = [&](double t, int axis) {
            const double s = 1 - t;
            return 3 *
                   (s * s * (p1[axis] - p0[axis]) + 2 * s * t * (p2[axis] - p1[axis]) + t * t * (p3[axis] - p2[axis]));
        };
        for (int i = 0; i < pieces; ++i) {
            const double t0 = double(i) / pieces;
            const double t1 = double(i + 1) / pieces;
            const double h = t1 - t0;
            long control[2];
            for (int axis = 0; axis < 2; ++axis) {
                const double q0 = curve(t0, axis);
                const double q3 = curve(t1, axis);
                const double q1 = q0 + h / 3 * slope(t0, axis);
                const double q2 = q3 - h / 3 * slope(t1, axis);
                control[axis] = std::lround((3 * (q1 + q2) - (q0 + q3)) / 4);
            }
            if (!outline.add(control[0], control[1], false))
                return 1;
            const bool last = i + 1 == pieces;
            if (!outline.add(last ? to.x : std::lround(curve(t1, 0)), last ? to.y : std::lround(curve(t1, 1)), true))
                return 1;
        }
        at = to;
        return 0;
    }

    GlyphOutline& outline;
    const double tolerance;
    const bool reversed;
    FT_Vector at{};
};

bool hasCubics(const FT_Outline& outline)
{
    for (int i = 0; i < outline.n_points; ++i) {
        if (FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_CUBIC)
            return true;
    }
    return false;
}

// TrueType's points as they stand: on the curve or a quadratic control,
// two controls in a row implying the point between them, as in glyf.
bool copied(const FT_Outline& source, GlyphOutline& outline)
{
    int point = 0;
    for (int contour = 0; contour < source.n_contours; ++contour) {
        for (; point <= source.contours[contour] && point < source.n_points; ++point) {
            const bool onCurve = FT_CURVE_TAG(source.tags[point]) == FT_CURVE_TAG_ON;
            if (!outline.add(source.points[point].x, source.points[point].y, onCurve))
                return false;
        }
        if (!outline.endContour(false))
            return false;
    }
    return true;
}

// A bitmap glyph's set pixels, a rectangle a run of them in a row, each
// clockwise as TrueType's outer contours run.
bool traced(const FT_GlyphSlot slot, GlyphOutline& outline)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    const auto set = [&bitmap](unsigned row, unsigned column) {
        const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            return (line[column / 8] & (0x80 >> (column % 8))) != 0;
        case FT_PIXEL_MODE_GRAY:
            return line[column] >= 128;
        case FT_PIXEL_MODE_BGRA:
            return line[4 * column + 3] >= 128;
        default:
            return false;
        }
    };
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const long top = (slot->bitmap_top - static_cast<long>(row)) * unitsPerPixel;
        for (unsigned column = 0; column < bitmap.width;) {
            if (!set(row, column)) {
                ++column;
                continue;
            }
            const unsigned start = column;
            while (column < bitmap.width && set(row, column))
                ++column;
            const long left = (slot->bitmap_left + static_cast<long>(start)) * unitsPerPixel;
            const long right = (slot->bitmap_left + static_cast<long>(column)) * unitsPerPixel;
            if (!outline.add(left, top, true) || !outline.add(right, top, true) ||
                !outline.add(right, top - unitsPerPixel, true) || !outline.add(left, top - unitsPerPixel, true) ||
                !outline.endContour(false))
                return false;
        }
    }
    return true;
}

// The table as it is built, and then as bytes.
struct Table {
    TableHeader header;
    std::vector<GlyphRecord> glyphs;
    std::vector<FT_UInt> fontIndex;
    std::vector<ContourEnd> ends;
    std::vector<PointRecord> points;
    std::vector<KerningRecord> kerning;

    template <typename Record>
    static void append(std::vector<unsigned char>& bytes, const std::vector<Record>& records)
    {
        const auto* start = reinterpret_cast<const unsigned char*>(records.data());
        bytes.insert(bytes.end(), start, start + records.size() * sizeof(Record));
    }

    void count()
    {
        header.glyphCount = static_cast<std::uint32_t>(glyphs.size());
        header.contourCount = static_cast<std::uint32_t>(ends.size());
        header.pointCount = static_cast<std::uint32_t>(points.size());
        header.kerningCount = static_cast<std::uint32_t>(kerning.size());
    }

    // The room is the game's: a table beyond it is refused as it grows.
    std::string sizeRefusal()
    {
        count();
        if (glyphs::tableBytes(header) <= mostGlyphTableBytes)
            return "";
        return "the glyphs take more than the " + std::to_string(mostGlyphTableBytes) + " bytes the game takes";
    }

    std::vector<unsigned char> bytes()
    {
        count();
        std::vector<unsigned char> out(sizeof header);
        std::memcpy(out.data(), &header, sizeof header);
        append(out, glyphs);
        append(out, ends);
        append(out, points);
        append(out, kerning);
        return out;
    }
};

// The rectangle a glyph's points span, in whole pixels at the status
// text's size, as SFML will draw it from the game's font.
std::string drawnSizeRefusal(const GlyphOutline& outline, std::int32_t unitsPerEm, FT_ULong character)
{
    if (outline.points.empty())
        return "";
    const auto [minX, maxX] = std::minmax_element(outline.points.begin(), outline.points.end(),
                                                  [](const PointRecord& a, const PointRecord& b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element(outline.points.begin(), outline.points.end(),
                                                  [](const PointRecord& a, const PointRecord& b) { return a.y < b.y; });
    const auto pixels = [unitsPerEm](std::int64_t units) {
        return static_cast<unsigned>((units * glyphCheckSize + unitsPerEm - 1) / unitsPerEm);
    };
    return glyphRefusal(static_cast<char>(character), pixels(std::int64_t{maxX->x} - minX->x),
                        pixels(std::int64_t{maxY->y} - minY->y));
}

// The glyph of `index`, for `character` (0 for .notdef), added to the table.
std::string addGlyph(FT_Face face, FT_UInt index, FT_ULong character, Table& table)
{
    const std::int32_t reach = glyphReach(table.header.unitsPerEm);
    GlyphOutline outline(reach);
    const std::string name = characterName(character);
    bool whole = true;
    long advance = 0;
    if (FT_IS_SCALABLE(face)) {
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return "glyph of " + name + " cannot be loaded in font units";
        FT_Outline& source = face->glyph->outline;
        advance = face->glyph->metrics.horiAdvance;
        if (hasCubics(source)) {
            const bool reversed = (source.flags & FT_OUTLINE_REVERSE_FILL) != 0;
            QuadraticWalk walk(outline, cubicToleranceEms * table.header.unitsPerEm, reversed);
            whole = walk.walk(source);
        } else {
            whole = copied(source, outline);
        }
    } else {
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0 || face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
            return "glyph of " + name + " has no bitmap at the font's size";
        advance = face->glyph->advance.x;
        whole = traced(face->glyph, outline);
        // A strike of another size is drawn scaled to the status text's.
        if (whole && character != 0) {
            if (std::string reason = drawnSizeRefusal(outline, table.header.unitsPerEm, character); !reason.empty())
                return reason;
        }
    }
    if (!whole)
        return "glyph of " + name + " " + (outline.fault.empty() ? "cannot be walked" : outline.fault);
    if (advance < 0 || advance > reach)
        return "glyph of " + name + " advances " + std::to_string(advance) + " font units (at most " +
               std::to_string(reach) + ")";
    table.glyphs.push_back({static_cast<std::uint32_t>(character), static_cast<std::int32_t>(advance),
                            static_cast<std::uint32_t>(outline.ends.size()),
                            static_cast<std::uint32_t>(outline.points.size())});
    table.fontIndex.push_back(index);
    table.ends.insert(table.ends.end(), outline.ends.begin(), outline.ends.end());
    table.points.insert(table.points.end(), outline.points.begin(), outline.points.end());
    return table.sizeRefusal();
}

// SFML asks FreeType for the kerning of each pair it draws; FreeType
// scales the font's units to the size and rounds them, so the units
// themselves, in the game's font, give the same.
std::string addKerning(FT_Face face, Table& table)
{
    if (!FT_HAS_KERNING(face) || !FT_IS_SCALABLE(face))
        return "";
    const std::int32_t reach = glyphReach(table.header.unitsPerEm);
    for (std::uint32_t left = 0; left < table.glyphs.size(); ++left) {
        for (std::uint32_t right = 0; right < table.glyphs.size(); ++right) {
            FT_Vector kerning{};
            if (FT_Get_Kerning(face, table.fontIndex[left], table.fontIndex[right], FT_KERNING_UNSCALED, &kerning) !=
                    0 ||
                kerning.x == 0)
                continue;
            if (kerning.x < -reach || kerning.x > reach)
                return "kerning of " + std::to_string(kerning.x) + " font units (at most " + std::to_string(reach) +
                       ")";
            table.kerning.push_back({left, right, static_cast<std::int32_t>(kerning.x)});
        }
    }
    return table.sizeRefusal();
}

// The face's metrics in font units: a scalable face's own, a strike's
// from its pixels.
std::string setMetrics(FT_Face face, TableHeader& header)
{
    if (FT_IS_SCALABLE(face)) {
        header.unitsPerEm = face->units_per_EM;
        header.ascender = face->ascender;
        header.descender = face->descender;
        header.height = face->height;
        header.underlinePosition = face->underline_position;
        header.underlineThickness = face->underline_thickness;
    } else {
        const FT_Size_Metrics& size = face->size->metrics;
        header.unitsPerEm = static_cast<std::int32_t>(size.y_ppem) * unitsPerPixel;
        header.ascender = static_cast<std::int32_t>(size.ascender);
        header.descender = static_cast<std::int32_t>(size.descender);
        header.height = static_cast<std::int32_t>(size.height);
    }
    return glyphs::metricsFault(header);
}

} // namespace

std::string extractGlyphs(FT_Face face, std::vector<unsigned char>& table)
{
    Table built;
    if (std::string reason = setMetrics(face, built.header); !reason.empty())
        return reason;
    if (std::string reason = addGlyph(face, 0, 0, built); !reason.empty())
        return reason;
    for (char character = firstDrawnCharacter; character <= lastDrawnCharacter; ++character) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
        if (index == 0)
            continue;
        if (std::string reason = addGlyph(face, index, static_cast<FT_ULong>(character), built); !reason.empty())
            return reason;
    }
    if (std::string reason = addKerning(face, built); !reason.empty())
        return reason;
    table = built.bytes();
    return "";
}

} // namespace resource
