// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/GlyphTable.h"

#include "shared/ResourceLimits.h"

#include <cstdlib>

namespace glyphs {

std::uint64_t tableBytes(const TableHeader& header)
{
    // Four counts of 32 bits times records of at most 16 bytes: no overflow.
    return sizeof(TableHeader) + std::uint64_t{header.glyphCount} * sizeof(GlyphRecord) +
           std::uint64_t{header.contourCount} * sizeof(ContourEnd) +
           std::uint64_t{header.pointCount} * sizeof(PointRecord) +
           std::uint64_t{header.kerningCount} * sizeof(KerningRecord);
}

std::string metricsFault(const TableHeader& header)
{
    if (header.unitsPerEm < resource::fewestUnitsPerEm || header.unitsPerEm > resource::mostUnitsPerEm)
        return "a font of " + std::to_string(header.unitsPerEm) + " units per em (the game takes " +
               std::to_string(resource::fewestUnitsPerEm) + " to " + std::to_string(resource::mostUnitsPerEm) + ")";
    const std::int32_t reach = resource::glyphReach(header.unitsPerEm);
    // The line gap is what the font's hhea holds of the height.
    const std::int64_t lineGap = std::int64_t{header.height} - header.ascender + header.descender;
    for (const std::int64_t metric :
         {std::int64_t{header.ascender}, std::int64_t{header.descender}, std::int64_t{header.height}, lineGap,
          std::int64_t{header.underlinePosition}, std::int64_t{header.underlineThickness}}) {
        if (std::llabs(metric) > reach)
            return "a line metric of " + std::to_string(metric) + " font units, beyond " + std::to_string(reach);
    }
    return "";
}

} // namespace glyphs
