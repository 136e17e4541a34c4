// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <benchmark/benchmark.h>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// The console report, plus each benchmark's wall time per iteration and its
// counters kept for the ratios: the medians of the repetitions when there
// are several.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter();
    void ReportRuns(const std::vector<Run>& runs) override;

    // Seconds per iteration of `benchmark`; 0 when it did not run.
    double seconds(const std::string& benchmark) const;
    // The counter `name` of `benchmark`; 0 when it did not run.
    double counter(const std::string& benchmark, const std::string& name) const;
    // Whether a benchmark stopped with an error.
    bool anyFailed() const { return failed; }

private:
    bool failed = false;
    struct Figures {
        double seconds = 0;
        std::map<std::string, double> counters;
    };
    // Medians, where there were repetitions, stand above single runs.
    std::map<std::string, Figures> medians;
    std::map<std::string, Figures> singles;
    const Figures* figures(const std::string& benchmark) const;
};

// Prints each game figure as a ratio to its reference from the same run,
// with its target.
void printRatios(const RatioReporter& results, std::ostream& out);
