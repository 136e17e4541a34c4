// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The font check, which the start pays for every font in res/fonts: on
// real fonts, and on the fonts drawn for the tests to cost seconds to draw
// or tens of megabytes to hold (tests/support/make-test-fonts.py), which it
// refuses from their outlines or FreeType's memory. The font whose
// subroutines never end is left out: it costs the check's deadline by
// design.

#include "TestFiles.h"
#include "game/ResourceFile.h"
#include "worker/decoders/FontCheck.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

void fontCheck(benchmark::State& state, const fs::path& file)
{
    const std::vector<unsigned char> bytes = resource::readFileBytes(file).bytes;
    if (bytes.empty())
        state.SkipWithError(("cannot read " + file.string()).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(resource::checkFont(bytes));
}

const fs::path debianFonts = "/usr/share/fonts";

BENCHMARK_CAPTURE(fontCheck, quicksand, debianFonts / "truetype/quicksand/Quicksand-Regular.ttf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, dejavu_sans, debianFonts / "truetype/dejavu/DejaVuSans.ttf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, nimbus_sans_cff, debianFonts / "opentype/urw-base35/NimbusSans-Regular.otf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, wenquanyi_micro_hei, debianFonts / "truetype/wqy/wqy-microhei.ttc")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, noto_sans_cjk, debianFonts / "opentype/noto/NotoSansCJK-Regular.ttc")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, dejavu_sans_woff2, testFont("dejavu.woff2"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, private_table_woff, testFont("private-table.woff"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, unfilled_bdf, testFont("unfilled.bdf"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, distressed, testFont("distressed.ttf"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, zigzag_16000_points, testFont("zigzag.ttf"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, zigzag_4080_points_in_subroutines, testFont("zigzag-subrs.otf"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fontCheck, teeth_200200_points_together, testFont("teeth.ttf"))->Unit(benchmark::kMillisecond);

} // namespace
