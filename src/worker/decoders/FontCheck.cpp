// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/decoders/FontCheck.h"

#include "shared/ResourceLimits.h"
#include "worker/decoders/GlyphExtraction.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace resource {

namespace {

using Library = std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)>;

// FreeType's allocator for one font's check: every block counted, the
// current total and its peak, and an allocation that would take the total
// past the budget fails, so that FreeType stops with its own
// out-of-memory error. A block carries its size in front of it, as
// FreeType frees without saying how much.
class CountedMemory {
public:
    explicit CountedMemory(std::uint64_t budget) : budget(budget)
    {
        record.user = this;
        record.alloc = [](FT_Memory memory, long size) { return of(memory).allocate(size); };
        record.free = [](FT_Memory memory, void* block) { of(memory).release(block); };
        record.realloc = [](FT_Memory memory, long, long size, void* block) {
            return of(memory).reallocate(block, size);
        };
    }
    CountedMemory(const CountedMemory&) = delete;
    CountedMemory& operator=(const CountedMemory&) = delete;

    FT_Memory memory() { return &record; }
    std::uint64_t current() const { return held; }
    std::uint64_t peak() const { return most; }
    bool refusedABlock() const { return refused; }

private:
    static constexpr std::size_t header = alignof(std::max_align_t);

    static CountedMemory& of(FT_Memory memory) { return *static_cast<CountedMemory*>(memory->user); }

    static std::uint64_t sizeOf(void* block)
    {
        std::uint64_t size = 0;
        std::memcpy(&size, static_cast<unsigned char*>(block) - header, sizeof size);
        return size;
    }

    bool admits(std::uint64_t more)
    {
        if (more <= budget && held <= budget - more)
            return true;
        refused = true;
        return false;
    }

    void* placed(void* raw, std::uint64_t size)
    {
        held += size;
        most = std::max(most, held);
        std::memcpy(raw, &size, sizeof size);
        return static_cast<unsigned char*>(raw) + header;
    }

    void* allocate(long size)
    {
        const auto bytes = static_cast<std::uint64_t>(size);
        if (size <= 0 || !admits(bytes))
            return nullptr;
        void* raw = std::malloc(header + bytes);
        return raw != nullptr ? placed(raw, bytes) : nullptr;
    }

    void release(void* block)
    {
        if (block == nullptr)
            return;
        held -= sizeOf(block);
        std::free(static_cast<unsigned char*>(block) - header);
    }

    // FreeType has cleared nothing in the new part and keeps the old block
    // where this fails.
    void* reallocate(void* block, long size)
    {
        const std::uint64_t old = sizeOf(block);
        const auto bytes = static_cast<std::uint64_t>(size);
        if (size <= 0 || (bytes > old && !admits(bytes - old)))
            return nullptr;
        void* raw = std::realloc(static_cast<unsigned char*>(block) - header, header + bytes);
        if (raw == nullptr)
            return nullptr;
        held -= old;
        return placed(raw, bytes);
    }

    FT_MemoryRec_ record{};
    const std::uint64_t budget;
    std::uint64_t held = 0;
    std::uint64_t most = 0;
    bool refused = false;
};
using Face = std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)>;
using Glyph = std::unique_ptr<FT_GlyphRec_, void (*)(FT_Glyph)>;

// A bitmap font's strike nearest the status text's size, which the game
// draws scaled to it.
int nearestStrike(FT_Face face)
{
    const auto away = [face](int i) { return std::labs(face->available_sizes[i].y_ppem - long{glyphCheckSize} * 64); };
    int nearest = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        if (away(i) < away(nearest))
            nearest = i;
    }
    return nearest;
}

// The run of an outline's edges, in 64ths of a pixel, as
// FT_Outline_Decompose walks it: a curve counts its control polygon, which
// is at least as long as the curve.
struct EdgeWalk {
    FT_Vector at{};
    std::uint64_t run = 0;

    void to(const FT_Vector& point)
    {
        run += static_cast<std::uint64_t>(std::llabs(static_cast<long long>(point.x) - at.x)) +
               static_cast<std::uint64_t>(std::llabs(static_cast<long long>(point.y) - at.y));
        at = point;
    }
};

EdgeWalk& walkOf(void* walk)
{
    return *static_cast<EdgeWalk*>(walk);
}

GlyphWork outlineWork(FT_Outline& outline)
{
    FT_Outline_Funcs steps{};
    steps.move_to = [](const FT_Vector* to, void* walk) {
        walkOf(walk).at = *to;
        return 0;
    };
    steps.line_to = [](const FT_Vector* to, void* walk) {
        walkOf(walk).to(*to);
        return 0;
    };
    steps.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* walk) {
        walkOf(walk).to(*control);
        walkOf(walk).to(*to);
        return 0;
    };
    steps.cubic_to = [](const FT_Vector* first, const FT_Vector* second, const FT_Vector* to, void* walk) {
        walkOf(walk).to(*first);
        walkOf(walk).to(*second);
        walkOf(walk).to(*to);
        return 0;
    };
    EdgeWalk walk;
    FT_Outline_Decompose(&outline, &steps, &walk);
    return {static_cast<std::uint64_t>(outline.n_points), (walk.run + 63) / 64};
}

// An outline drawn far outside its em square would take gigabytes to
// render. Its box, fitted to the pixel grid, is within a pixel a side of
// the bitmap's size, so a box beyond that margin is refused unrendered.
std::string boxRefusal(FT_Outline& outline, char character)
{
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const auto pixels = [](long long from, long long to) {
        return static_cast<unsigned>(std::min<long long>(((to + 63) >> 6) - (from >> 6), UINT_MAX));
    };
    const unsigned width = pixels(box.xMin, box.xMax);
    const unsigned height = pixels(box.yMin, box.yMax);
    if (width > largestGlyphSide + 2 || height > largestGlyphSide + 2)
        return glyphRefusal(character, width, height);
    return "";
}

// What drawing the glyph will cost, from its outline loaded unhinted at the
// size set, before anything is hinted or rendered: its box, then its work,
// which is added to the printable glyphs' total so far. A glyph with no
// outline (a bitmap font's) costs nothing to draw.
std::string outlineRefusal(FT_Face face, char character, GlyphWork& total)
{
    if (!FT_IS_SCALABLE(face) ||
        FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return "";
    if (std::string reason = boxRefusal(face->glyph->outline, character); !reason.empty())
        return reason;
    const GlyphWork glyph = outlineWork(face->glyph->outline);
    if (std::string reason = glyphWorkRefusal(character, glyph); !reason.empty())
        return reason;
    total.points += glyph.points;
    total.edgePixels += glyph.edgePixels;
    return fontWorkRefusal(total);
}

// What SFML 2.5.1 does for each glyph of a text (Font::loadGlyph): the
// same load flags, then the glyph rendered to the bitmap it uploads. A
// glyph the font cannot load SFML leaves blank, and so does the check.
std::string drawnGlyphRefusal(FT_Face face, char character)
{
    if (FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) != 0)
        return "";
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (std::string reason = boxRefusal(face->glyph->outline, character); !reason.empty())
            return reason;
    }
    FT_Glyph loaded = nullptr;
    if (FT_Get_Glyph(face->glyph, &loaded) != 0)
        return "";
    Glyph glyph(loaded, FT_Done_Glyph);
    // SFML reads the result as a bitmap whether or not the rendering
    // worked, so one that fails must never reach it.
    FT_Glyph rendered = glyph.release();
    const FT_Error error = FT_Glyph_To_Bitmap(&rendered, FT_RENDER_MODE_NORMAL, nullptr, 1);
    glyph.reset(rendered);
    if (error != 0 || glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return "glyph of '" + std::string(1, character) + "' cannot be rendered";
    const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph.get())->bitmap;
    return glyphRefusal(character, bitmap.width, bitmap.rows);
}

// The check proper, in FreeType's memory, and the table of the glyphs.
std::string refusalIn(FT_Library library, const std::vector<unsigned char>& bytes, std::vector<unsigned char>& table)
{
    FT_Face opened = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &opened) != 0)
        return "not a font FreeType can open";
    const Face face(opened, FT_Done_Face);
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0)
        return "font has no Unicode character map";
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Pixel_Sizes(face.get(), 0, glyphCheckSize) != 0)
            return "font cannot be set to " + std::to_string(glyphCheckSize) + " px";
    } else if (face->num_fixed_sizes == 0 || FT_Select_Size(face.get(), nearestStrike(face.get())) != 0) {
        return "bitmap font has no size FreeType can set";
    }
    GlyphWork total;
    for (char character = firstDrawnCharacter; character <= lastDrawnCharacter; ++character) {
        if (std::string reason = outlineRefusal(face.get(), character, total); !reason.empty())
            return reason;
        if (std::string reason = drawnGlyphRefusal(face.get(), character); !reason.empty())
            return reason;
    }
    return extractGlyphs(face.get(), table);
}

} // namespace

FontVerdict checkFont(const std::vector<unsigned char>& bytes)
{
    FontVerdict verdict;
    if (bytes.empty()) {
        verdict.refusal = "empty file";
        return verdict;
    }
    // The library's own few kilobytes are counted against the budget too.
    const std::uint64_t budget = fontBytesBudget(bytes.size());
    CountedMemory memory(budget);
    FT_Library library = nullptr;
    if (FT_New_Library(memory.memory(), &library) != 0) {
        verdict.refusal = "FreeType cannot start";
        return verdict;
    }
    {
        const Library libraryGuard(library, FT_Done_Library);
        // What FT_Init_FreeType does beside making the library, as SFML
        // starts FreeType with it.
        FT_Add_Default_Modules(library);
        FT_Set_Default_Properties(library);
        verdict.refusal = refusalIn(library, bytes, verdict.table);
        verdict.freetypeBytes = memory.peak();
    }
    // FreeType's words for a block refused are only "out of memory", or
    // the font's own format error where a driver takes it for damage.
    if (memory.refusedABlock())
        verdict.refusal = "FreeType needs more than " + std::to_string(budget) + " bytes for a font file of " +
                          std::to_string(bytes.size()) + " bytes";
    if (!verdict.refusal.empty())
        verdict.table.clear();
    return verdict;
}

} // namespace resource
