#pragma once

#include <benchmark/benchmark.h>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// The console report, plus each benchmark's wall time per iteration kept
// for the ratios: the median of the repetitions when there are several.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter();
    void ReportRuns(const std::vector<Run>& runs) override;

    // Seconds per iteration of `benchmark`; 0 when it did not run.
    double seconds(const std::string& benchmark) const;
    // Whether a benchmark stopped with an error.
    bool anyFailed() const { return failed; }

private:
    bool failed = false;
    std::map<std::string, double> medians;
    std::map<std::string, double> singles;
};

// Prints each game figure as a ratio to its reference from the same run,
// with its target.
void printRatios(const RatioReporter& results, std::ostream& out);
