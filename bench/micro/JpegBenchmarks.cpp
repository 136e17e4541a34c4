// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the JPEGs that cost more than their pixels add to the start: the
// texture thread decodes every image before the first frame. Beside them,
// the largest ordinary progressive file the budgets admit.

#include "JpegFiles.h"
#include "worker/decoders/JpegDecoder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void decode(benchmark::State& state, const std::vector<unsigned char>& jpeg, bool refused)
{
    for (auto _ : state) {
        const resource::DecodedImage image = resource::decodeJpeg(jpeg);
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

// The DC scan and 19 AC scans of one position walk 22 x 256 Ki blocks, the
// most admitted: a file whose encoder stopped there.
void BM_JpegOfNearlyEmptyScansUpToTheWork(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg =
        paddedTo(keepingScans(nearlyEmptyScans(4096, 100), 20), jpegBytesFor4096Squared);
    decode(state, jpeg, false);
}
BENCHMARK(BM_JpegOfNearlyEmptyScansUpToTheWork)->Unit(benchmark::kMillisecond);

// Arithmetic coding: grey 4096 x 4096 refined once, 127 x 256 Ki
// positions, within the free amount; refined twice in a file that holds
// 190 x 256 Ki; the same pixels as a baseline file, what any decode of
// them costs; and 19 scans of colour in 64 KiB, refused.
void BM_JpegOfArithmeticRefinementUpToTheFreePositions(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg =
        paddedTo(arithmeticRefinements(Colour::Grey, 4096, 1), jpegBytesFor4096Squared);
    decode(state, jpeg, false);
}
BENCHMARK(BM_JpegOfArithmeticRefinementUpToTheFreePositions)->Unit(benchmark::kMillisecond);

void BM_JpegOfArithmeticRefinementsIn81408Bytes(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg = paddedTo(arithmeticRefinements(Colour::Grey, 4096, 2), 81408);
    decode(state, jpeg, false);
}
BENCHMARK(BM_JpegOfArithmeticRefinementsIn81408Bytes)->Unit(benchmark::kMillisecond);

void BM_BaselineJpegOfTheSamePixels(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg =
        encodeJpeg({"grey", Colour::Grey, 1, 1, false, 0, 0, true}, 4096, 4096);
    decode(state, jpeg, false);
}
BENCHMARK(BM_BaselineJpegOfTheSamePixels)->Unit(benchmark::kMillisecond);

void BM_JpegOf19ArithmeticScans(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg =
        paddedTo(arithmeticRefinements(Colour::YCbCr, 4096, 5), jpegBytesFor4096Squared);
    decode(state, jpeg, true);
}
BENCHMARK(BM_JpegOf19ArithmeticScans)->Unit(benchmark::kMillisecond);

void BM_LargestOrdinaryProgressiveJpeg(benchmark::State& state)
{
    static const std::vector<unsigned char> jpeg = encodeJpeg({"colour", Colour::YCbCr, 1, 1, true}, 4096, 4096);
    decode(state, jpeg, false);
}
BENCHMARK(BM_LargestOrdinaryProgressiveJpeg)->Unit(benchmark::kMillisecond);

} // namespace
