#include "RatioReport.h"

#include <iomanip>
#include <ostream>

#include <unistd.h>

namespace {

struct Ratio {
    const char* what;
    const char* game;
    const char* reference;
    double limit;   // the ratio must stay at or below this
    bool asPercent; // printed as a share of the reference
};

// A step may run every 12 ms, so it must stay a small part of what drawing
// one frame costs.
const Ratio ratios[] = {
    {"frame: step + draw + read-back / reference draw", "BM_GameFrame", "BM_ReferenceFrame", 1.05, false},
    {"start-up: asset store / plain loads", "BM_GameStartup", "BM_ReferenceStartup", 1.05, false},
    {"one step / reference frame draw", "BM_Step", "BM_ReferenceFrame", 0.01, true},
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
        if (run.error_occurred) {
            failed = true;
            continue;
        }
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const std::string& name = run.run_name.function_name;
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median")
                medians[name] = seconds;
        } else {
            singles[name] = seconds;
        }
    }
}

double RatioReporter::seconds(const std::string& benchmark) const
{
    if (const auto median = medians.find(benchmark); median != medians.end())
        return median->second;
    const auto single = singles.find(benchmark);
    return single == singles.end() ? 0.0 : single->second;
}

void printRatios(const RatioReporter& results, std::ostream& out)
{
    out << "\ngame / reference, wall time per iteration, from this run:\n";
    for (const Ratio& ratio : ratios) {
        const double game = results.seconds(ratio.game);
        const double reference = results.seconds(ratio.reference);
        out << "  " << std::left << std::setw(50) << ratio.what << std::right;
        if (game <= 0 || reference <= 0) {
            out << "not measured (" << ratio.game << " or " << ratio.reference << " did not run)\n";
            continue;
        }
        const double value = game / reference;
        const bool met = value <= ratio.limit;
        if (ratio.asPercent)
            out << std::fixed << std::setprecision(3) << std::setw(8) << value * 100 << " %   target < "
                << ratio.limit * 100 << " %";
        else
            out << std::fixed << std::setprecision(3) << std::setw(8) << value << "     target <= " << ratio.limit;
        out << (met ? "   met\n" : "   MISSED\n");
    }
}
