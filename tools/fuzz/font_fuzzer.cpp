// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A font as the asset store takes it: checked, its glyph table read back
// and the game's own font written of it; then the status text drawn with
// that font: every character the status line can show, at the size it is
// drawn, so the glyphs are rasterised and packed into the font's page
// texture as in the game. Needs an X display for the graphics context.
#include "game/GlyphTableReader.h"
#include "game/TrueTypeWriter.h"
#include "worker/decoders/FontCheck.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/Err.hpp>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<sf::RenderTexture> canvas;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sf::err().rdbuf(nullptr);
    canvas = std::make_unique<sf::RenderTexture>();
    canvas->create(64, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const resource::FontVerdict verdict = resource::checkFont(std::vector<unsigned char>(data, data + size));
    if (!verdict.refusal.empty())
        return 0;
    const GlyphTableRead table = readGlyphTable(verdict.table.data(), verdict.table.size());
    if (!table.fault.empty())
        __builtin_trap();
    const std::vector<unsigned char> bytes = writeTrueType(table.font);
    sf::Font font;
    // The game's font is well formed by construction.
    if (!font.loadFromMemory(bytes.data(), bytes.size()))
        __builtin_trap();
    const sf::Text status("Sand: 0123456789.%\nBag health: -e+\nTime: ", font, 30);
    canvas->clear();
    canvas->draw(status);
    canvas->display();
    return 0;
}
