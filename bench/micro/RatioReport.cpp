// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "RatioReport.h"

#include "InTurn.h"

#include <functional>
#include <iomanip>
#include <ostream>

#include <unistd.h>

namespace {

// Keeps each benchmark's figures while the runs are being reported, then turns them into ratios
// through a table of measuring functions. ReportRuns fills the maps, and printRatios reads them
// back through seconds() and counter(), so it has to come after the run. Zero stands for a missing
// figure all the way, from the lookups to the printed line, which is how a benchmark left out by a
// filter ends as "not measured".
struct Ratio {
    const char* what;
    std::function<double(const RatioReporter&)> measure; // 0: not measured
    double limit;                                        // the ratio must stay at or below this; 0: none
    bool asPercent;                                      // printed as a share of the reference
};

double inTurn(const RatioReporter& results, const char* benchmark)
{
    return results.counter(benchmark, inTurnRatio);
}

// Gives 0 when either side is missing: the test covers the reference, and an absent game figure is
// already 0. A step of 20 us against a frame of 4 ms gives 0.005.
double timeRatio(const RatioReporter& results, const char* game, const char* reference)
{
    const double referenceSeconds = results.seconds(reference);
    return referenceSeconds > 0 ? results.seconds(game) / referenceSeconds : 0;
}

// A step may run every 12 ms, so it must stay a small part of what drawing
// one frame costs.
const Ratio ratios[] = {
    {"frame: step + draw + read-back / reference draw",
     [](const RatioReporter& r) { return inTurn(r, "BM_FramesInTurn"); }, 1.05, false},
    // libpng decodes slower than SFML's stb_image, and the decode is one the
    // game's start hides behind its window (bench/startup): reported only.
    {"start-up: asset store / plain loads", [](const RatioReporter& r) { return inTurn(r, "BM_StartupsInTurn"); }, 0,
     false},
    {"one step / reference frame draw",
     [](const RatioReporter& r) { return timeRatio(r, "BM_Step", "BM_ReferenceFrame"); }, 0.01, true},
};

// Colours only for a person at a terminal, not in a saved report.
benchmark::ConsoleReporter::OutputOptions outputOptions()
{
    const int tabular = benchmark::ConsoleReporter::OO_Tabular;
    const int colour = isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color : 0;
    return static_cast<benchmark::ConsoleReporter::OutputOptions>(tabular | colour);
}

} // namespace

RatioReporter::RatioReporter() : ConsoleReporter(outputOptions()) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A run that stopped with an error leaves no figures behind, so its ratio cannot rest on a
        // partial timing.
        if (run.error_occurred) {
            failed = true;
            continue;
        }
        Figures figures;
        // The adjusted time is in the benchmark's own unit and the multiplier is that unit's count
        // per second: 2.5 ms / 1000 = 0.0025 s. Without this, BM_Step in nanoseconds could not be
        // divided by BM_ReferenceFrame in microseconds.
        figures.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [name, counter] : run.counters)
            figures.counters[name] = counter.value;
        const std::string& name = run.run_name.function_name;
        // A later single run of the same benchmark replaces the earlier one. Of the aggregates
        // only the median is kept; the mean and the deviations fall through.
        if (run.run_type != Run::RT_Aggregate)
            singles[name] = figures;
        else if (run.aggregate_name == "median")
            medians[name] = figures;
    }
}

// The pointer leads into one of the maps and is null when neither knows the benchmark.
const RatioReporter::Figures* RatioReporter::figures(const std::string& benchmark) const
{
    if (const auto median = medians.find(benchmark); median != medians.end())
        return &median->second;
    const auto single = singles.find(benchmark);
    return single == singles.end() ? nullptr : &single->second;
}

double RatioReporter::seconds(const std::string& benchmark) const
{
    const Figures* found = figures(benchmark);
    return found == nullptr ? 0.0 : found->seconds;
}

double RatioReporter::counter(const std::string& benchmark, const std::string& name) const
{
    const Figures* found = figures(benchmark);
    if (found == nullptr)
        return 0.0;
    const auto value = found->counters.find(name);
    return value == found->counters.end() ? 0.0 : value->second;
}

void printRatios(const RatioReporter& results, std::ostream& out)
{
    out << "\ngame / reference, wall time per iteration, from this run:\n";
    for (const Ratio& ratio : ratios) {
        const double value = ratio.measure(results);
        out << "  " << std::left << std::setw(50) << ratio.what << std::right;
        if (value <= 0) {
            out << "not measured (its benchmarks did not run)\n";
            continue;
        }
        // A limit of 0 has to be caught before the comparison below, which every positive ratio
        // would fail.
        if (ratio.limit == 0) {
            out << std::fixed << std::setprecision(3) << std::setw(8) << value << "     no target\n";
            continue;
        }
        const bool met = value <= ratio.limit;
        // Only the printed numbers are scaled, after the comparison: 0.005 against a limit of 0.01
        // shows as 0.500 % against 1.000 %.
        if (ratio.asPercent)
            out << std::fixed << std::setprecision(3) << std::setw(8) << value * 100 << " %   target < "
                << ratio.limit * 100 << " %";
        else
            out << std::fixed << std::setprecision(3) << std::setw(8) << value << "     target <= " << ratio.limit;
        out << (met ? "   met\n" : "   MISSED\n");
    }
}
