// The game's costs against plain-SFML references, measured in one run and
// printed as ratios. Without arguments every benchmark runs five times in
// random order and the ratios use the medians; Google Benchmark's own flags
// (--benchmark_filter=..., --benchmark_repetitions=...) come after these
// defaults and win over them.

#include "RatioReport.h"

#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <iostream>
#include <vector>

namespace {

// Render textures need an X server; SFML would abort without one.
bool displayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!displayReachable()) {
        std::cerr << "korvandi_bench: no X display to draw on (run it under xvfb-run)" << std::endl;
        return 1;
    }
    std::vector<char*> args = {argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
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
