// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PaceReport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace {

// Turns the figures of finished runs into text: a line per run, and a closing table of medians.
// Each table row is a Line whose Figure picks one number out of a run; print applies it to both
// programs through each and median, and medianRatio applies it to the pairs. The same pace Figure
// decides whether the target was met, so the verdict and the printed ratio rest on one
// calculation.
constexpr double targetPaceRatio = 0.95;

using Figure = std::function<double(const RunFigures&)>;

std::vector<double> each(const std::vector<Round>& rounds, const std::function<double(const Round&)>& value)
{
    std::vector<double> values;
    for (const Round& round : rounds)
        values.push_back(value(round));
    return values;
}

// Divides within each round first and takes the median after, so the result can differ from the
// quotient of the two medians printed beside it. Game 80, 60, 90 against reference 80, 80, 100
// gives ratios 1, 0.75 and 0.9, so 0.9, while both medians are 80.
double medianRatio(const std::vector<Round>& rounds, const Figure& figure)
{
    return median(each(rounds, [&](const Round& round) { return figure(round.game) / figure(round.reference); }));
}

// One figure of the summary: its label, how it is read off a run, the
// decimals it is printed with and what is said after it.
struct Line {
    const char* label;
    Figure figure;
    int decimals;
    std::string note;
};

void print(std::ostream& out, const Line& line, const std::vector<Round>& rounds)
{
    const double game = median(each(rounds, [&](const Round& round) { return line.figure(round.game); }));
    const double reference = median(each(rounds, [&](const Round& round) { return line.figure(round.reference); }));
    // setw holds for the next item only and is repeated, while fixed and the precision stay set on
    // the stream until changed.
    out << "  " << std::left << std::setw(22) << line.label << std::right << std::fixed
        << std::setprecision(line.decimals) << std::setw(8) << game << std::setw(11) << reference
        << std::setprecision(3) << std::setw(10) << medianRatio(rounds, line.figure);
    if (!line.note.empty())
        out << "  " << line.note;
    out << "\n";
}

// Formats in a stream of its own, so the caller's stream keeps its settings.
std::string fixed(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

} // namespace

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string runLine(int round, const std::string& name, const RunFigures& figures)
{
    std::ostringstream line;
    line << "round " << round << "  " << std::left << std::setw(9) << name << std::right << std::fixed
         << std::setprecision(1) << std::setw(6) << figures.stepsPerSecond << " steps/s" << std::setw(7)
         << figures.framesPerSecond << " fps  CPU" << std::setprecision(0) << std::setw(5) << figures.cpuPercent
         << "%  peak" << std::setprecision(1) << std::setw(6) << figures.peakMiB << " MiB  (" << figures.samples
         << " samples, " << figures.offTrack << " off track)";
    return line.str();
}

void printSummary(std::ostream& out, const std::vector<Round>& rounds)
{
    const Figure pace = [](const RunFigures& run) { return run.stepsPerSecond; };
    // Without rounds the ratio is NaN, which compares false and reads as missed.
    const bool met = medianRatio(rounds, pace) >= targetPaceRatio;
    // Both programs' play times go into one list, since the memory note gives a single time for
    // the two columns.
    std::vector<double> played;
    for (const Round& round : rounds) {
        played.push_back(round.game.playSeconds);
        played.push_back(round.reference.playSeconds);
    }
    const Line lines[] = {
        {"pace (steps/s)", pace, 1,
         std::string("target >= ") + fixed(targetPaceRatio, 2) + (met ? " met" : " missed") +
             "; the gate allows at most " + fixed(gateStepsPerSecond, 1)},
        {"frames/s", [](const RunFigures& run) { return run.framesPerSecond; }, 1, ""},
        {"CPU (% of one core)", [](const RunFigures& run) { return run.cpuPercent; }, 0, ""},
        {"peak memory (MiB)", [](const RunFigures& run) { return run.peakMiB; }, 1,
         "read after " + fixed(median(played), 0) + " s of play"},
    };
    // The space after "round" stands in for the plural's s, keeping the headings over their
    // columns.
    out << "median of " << rounds.size() << (rounds.size() == 1 ? " round " : " rounds")
        << "             game  reference  game/ref\n";
    for (const Line& line : lines)
        print(out, line, rounds);
}
