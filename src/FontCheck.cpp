// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FontCheck.h"

#include "ResourceLimits.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <memory>

namespace resource {

namespace {

using Library = std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)>;
using Face = std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)>;
using Glyph = std::unique_ptr<FT_GlyphRec_, void (*)(FT_Glyph)>;

std::string sizesOf(FT_Face face)
{
    std::string sizes;
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        sizes += (i == 0 ? "" : ", ") + std::to_string((face->available_sizes[i].y_ppem + 32) >> 6);
    return sizes;
}

// What SFML 2.5.1 does for each glyph of a text (Font::loadGlyph): the
// same load flags, then the glyph rendered to the bitmap it uploads. A
// glyph the font cannot load SFML leaves blank, and so does the check.
std::string drawnGlyphRefusal(FT_Face face, char character)
{
    if (FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) != 0)
        return "";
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

} // namespace

std::string fontRefusal(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty())
        return "empty file";
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return "FreeType cannot start";
    const Library libraryGuard(library, FT_Done_FreeType);
    FT_Face opened = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &opened) != 0)
        return "not a font FreeType can open";
    const Face face(opened, FT_Done_Face);
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0)
        return "font has no Unicode character map";
    if (FT_Set_Pixel_Sizes(face.get(), 0, glyphCheckSize) != 0) {
        const std::string size = std::to_string(glyphCheckSize) + " px";
        if (FT_IS_SCALABLE(face))
            return "font cannot be set to " + size;
        return "bitmap font has no " + size + " size (it has " + sizesOf(face.get()) + ")";
    }
    for (char character = ' '; character <= '~'; ++character) {
        if (std::string reason = drawnGlyphRefusal(face.get(), character); !reason.empty())
            return reason;
    }
    return "";
}

} // namespace resource
