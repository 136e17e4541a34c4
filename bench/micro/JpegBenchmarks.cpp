// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the JPEGs that cost more than their pixels add to the start: the
// texture thread decodes every image before the first frame. Beside them,
// the largest ordinary progressive file the budgets admit.

#include "JpegDecoder.h"
#include "JpegFiles.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void decode(benchmark::State& state, const std::vector<unsigned char>& jpeg, bool refused)
{
    for (auto _ : state) {
        const resource::DecodedImage image = resource::decodeJpeg(jpeg, 4096);
        if (image.refusal.empty() == refused)
            state.SkipWithError(("unexpected outcome: \"" + image.refusal + "\"").c_str());
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

void BM_JpegOfOneDcScan(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg = paddedTo(oneDcScanCmyk(4096), jpegBytesFor4096Squared);
    decode(state, jpeg, true);
}
BENCHMARK(BM_JpegOfOneDcScan)->Unit(benchmark::kMillisecond);

void BM_JpegOf100NearlyEmptyScans(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg = paddedTo(nearlyEmptyScans(4096, 100), jpegBytesFor4096Squared);
    decode(state, jpeg, true);
}
BENCHMARK(BM_JpegOf100NearlyEmptyScans)->Unit(benchmark::kMillisecond);

// The DC scan and 19 AC scans walk 22 x 256 Ki blocks, the most admitted.
void BM_JpegOfNearlyEmptyScansUpToTheWork(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg = paddedTo(nearlyEmptyScans(4096, 20), jpegBytesFor4096Squared);
    decode(state, jpeg, false);
}
BENCHMARK(BM_JpegOfNearlyEmptyScansUpToTheWork)->Unit(benchmark::kMillisecond);

void BM_LargestOrdinaryProgressiveJpeg(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg = encodeJpeg({"colour", Colour::YCbCr, 1, 1, true}, 4096, 4096);
    decode(state, jpeg, false);
}
BENCHMARK(BM_LargestOrdinaryProgressiveJpeg)->Unit(benchmark::kMillisecond);

} // namespace
