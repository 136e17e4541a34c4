// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "RebuiltFont.h"

#include "game/GlyphTableReader.h"
#include "game/TrueTypeWriter.h"
#include "worker/decoders/FontCheck.h"

// Takes a font file through check, reader and writer in one process, stopping at the first that
// objects. A refusal by the check leaves before the reader runs; a reader's fault becomes the
// refusal and leaves font empty.
RebuiltFont rebuiltFont(const std::vector<unsigned char>& file)
{
    RebuiltFont rebuilt;
    resource::FontVerdict verdict = resource::checkFont(file);
    rebuilt.refusal = verdict.refusal;
    rebuilt.table = std::move(verdict.table);
    if (!rebuilt.refusal.empty())
        return rebuilt;
    const GlyphTableRead read = readGlyphTable(rebuilt.table.data(), rebuilt.table.size());
    rebuilt.refusal = read.fault;
    if (read.fault.empty())
        rebuilt.font = writeTrueType(read.font);
    return rebuilt;
}
