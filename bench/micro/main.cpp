// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's costs against plain-SFML references, measured in one run and
// printed as ratios. Without arguments every benchmark runs nine times in
// random order and the ratios use the medians; Google Benchmark's own flags
// (--benchmark_filter=..., --benchmark_repetitions=...) come after these
// defaults and win over them.

#include "RatioReport.h"
#include "game/desktop/Desktop.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <vector>

#include <malloc.h>

namespace {

// Every frame's read-back is a new 2.5 MB image, and so is every decoded
// texture at start-up. Left to itself, the allocator gives such blocks fresh
// pages from the system or from its heap depending on what was freed before,
// that is on which benchmark ran first, and the page faults cost more than
// the drawing. Fixed thresholds serve them from the heap every time, for the
// game and the references alike.
bool keepLargeBlocksOnTheHeap()
{
    return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1;
}

} // namespace

int main(int argc, char** argv)
{
    const DisplayConnection display;
    if (!display.reachable()) {
        std::cerr << "korvandi_bench: no X display to draw on (run it under xvfb-run)" << std::endl;
        return 1;
    }
    if (!keepLargeBlocksOnTheHeap()) {
        std::cerr << "korvandi_bench: the allocator refused its thresholds (mallopt)" << std::endl;
        return 1;
    }
    std::vector<char*> args = {argv[0]};
    char repetitions[] = "--benchmark_repetitions=9";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {repetitions, interleaving, aggregatesOnly});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter, std::cout);
    return reporter.anyFailed() ? 1 : 0;
}
