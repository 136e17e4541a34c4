// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PaceRun.h"

#include "FrameCounter.h"
#include "GameSession.h"
#include "GameWindow.h"
#include "Keyboard.h"
#include "ProcessUsage.h"
#include "Screenshot.h"
#include "ScrollTrack.h"
#include "SharedCounter.h"
#include "TempDir.h"
#include "Waiting.h"

#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Ms;
namespace fs = std::filesystem;

// Plays one program and works out its pace from timed captures of the backdrop. Run starts the
// program, waits until the backdrop is recognised, then holds Right while samples pile up. Frames
// and CPU time come from the difference between two Marks around the sampling window. The scroll
// is worked out only after the program has quit, which keeps that work out of the measured span
// and lets the program's own step count be compared with it.
struct Sample {
    Clock::time_point at;
    std::vector<e2e::Rgb> band;
};

// The counters at one edge of the sampling window.
struct Mark {
    Clock::time_point at;
    std::uint64_t frames = 0;
    double cpu = 0;
};

double seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

// The line a program that fails prints last, which says why.
std::string lastLine(std::string text)
{
    // Trailing newlines go first, or the last line would come out empty: "a\nb\n" gives "b".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Without a newline rfind gives npos, and adding 1 wraps it to 0, so the whole text is
    // returned.
    return text.substr(text.rfind('\n') + 1);
}

// One program in its own X server, played and sampled.
class Run {
public:
    Run(const Program& program, const PaceSettings& settings, const BackdropMatcher& matcher)
        : program(program), settings(settings), matcher(matcher)
    {
        // The link's target must be absolute, as a relative one would be resolved from the
        // temporary directory.
        fs::create_directory_symlink(fs::absolute(settings.resTree), dir.path() / "res");
        const fs::path counterFile = dir.path() / "frames.count";
        // The counter file is created before the program starts, as the preloaded library opens it
        // at the first buffer swap.
        frames = SharedCounter::create(counterFile);
        e2e::GameOptions options;
        options.executable = program.executable;
        options.environment = {{"LD_PRELOAD", settings.frameCounter.string()},
                               {frameCounterVariable, counterFile.string()}};
        session = std::make_unique<e2e::GameSession>(dir.path(), options);
        window = session->waitForWindow();
        if (window == nullptr) {
            // Asked first, so that a program that has already ended is reported with its exit
            // status rather than as a missing window.
            checkRunning();
            fail("its window never appeared");
        }
        appeared = Clock::now();
    }

    RunFigures measure()
    {
        lockOn();
        // The optional lets Right be released by reset before the function ends; an exception on
        // the way releases it too.
        std::optional<e2e::HeldKeys> right(std::in_place, session->keyboard(), std::vector<std::string>{"Right"});
        sampleFor(settings.warmUp);
        const Mark start = mark();
        // Warm-up samples stay in the list, as the scroll must be followed without a gap from the
        // start; first and last only mark off the window.
        const std::size_t first = samples.size();
        sampleFor(settings.window);
        const Mark end = mark();
        const std::size_t last = samples.size();
        right.reset();
        // Once Right is up the scroll stands still; the last sample shows
        // where it stopped.
        e2e::sleepFor(Ms(250));
        takeSample();

        RunFigures figures;
        // Has to be read before quit, while the process still exists.
        const auto peak = peakResidentKiB(session->process().pid());
        if (!peak)
            fail("its memory could not be read");
        figures.peakMiB = static_cast<double>(*peak) / 1024;
        figures.playSeconds = seconds(Clock::now() - appeared);
        // Comes before track, because the reference prints its step count only as it ends.
        quit();

        const double span = seconds(end.at - start.at);
        if (end.frames == start.frames)
            fail("no frame was counted: the frame counter was not preloaded");
        figures.framesPerSecond = static_cast<double>(end.frames - start.frames) / span;
        // CPU seconds over elapsed seconds: 1.5 s used in a 20 s window is 7.5 %.
        figures.cpuPercent = (end.cpu - start.cpu) / span * 100;
        track(figures, first, last);
        return figures;
    }

private:
    [[noreturn]] void fail(const std::string& why) const { throw PaceError(program.name + ": " + why); }

    std::string stderrNote() const
    {
        const std::string line = lastLine(session->stderrText());
        return line.empty() ? "" : " (stderr: " + line + ")";
    }

    void checkRunning() const
    {
        if (session->process().running())
            return;
        const auto status = session->process().waitExit(Ms(0));
        fail("it ended with " + (status ? status->describe() : "no status") + stderrNote());
    }

    Sample capture() const
    {
        checkRunning();
        const Clock::time_point before = Clock::now();
        const e2e::Screenshot shot = window->capture(matcher.area());
        const Clock::time_point after = Clock::now();
        if (!shot.valid())
            fail("its window could not be read back");
        // The picture was taken somewhere between the two clock readings, so their midpoint is off
        // by at most half the capture time.
        return {before + (after - before) / 2, matcher.band(shot)};
    }

    void takeSample() { samples.push_back(capture()); }

    // Waits for the first frame with the backdrop in place, before walking.
    void lockOn()
    {
        const bool found = e2e::waitUntil(
            [&] {
                Sample sample = capture();
                if (!matcher.match(sample.band).found())
                    return false;
                // The matching sample is kept as the first of the track, taken before Right is
                // pressed, so the scroll is counted from where the backdrop stood at rest.
                samples.push_back(std::move(sample));
                return true;
            },
            Ms(10000), Ms(50));
        if (!found)
            fail("the backdrop never showed where the game draws it");
    }

    void sampleFor(Ms duration)
    {
        const Clock::time_point end = Clock::now() + duration;
        // Sample times follow a fixed schedule, so a slow capture does not push back the later
        // ones; overdue samples are taken at once. A 20 s window at 100 ms gives 200 samples.
        for (Clock::time_point next = Clock::now(); next < end; next += settings.interval) {
            std::this_thread::sleep_until(next);
            takeSample();
        }
    }

    Mark mark() const
    {
        const auto cpu = cpuSeconds(session->process().pid());
        if (!cpu)
            fail("its CPU time could not be read");
        return {Clock::now(), frames.value(), *cpu};
    }

    void quit()
    {
        const auto status = session->quitWithEscape(Ms(3000));
        if (!status)
            fail("it did not quit within 3 s of Escape");
        if (!status->exited || status->code != 0)
            fail("it quit with " + status->describe() + stderrNote());
    }

    // Reads the scroll off every sample and turns it into the pace over the
    // window [first, last); checks it against the program's own count.
    void track(RunFigures& figures, std::size_t first, std::size_t last) const
    {
        // The second argument is the fastest scroll the gate allows, 5 px times 83.3 steps, about
        // 417 px/s. It bounds how long a gap may last before a move could pass half a period and
        // be unwrapped the wrong way.
        ScrollTrack scroll(matcher.period(), walkStepPx * gateStepsPerSecond);
        std::vector<std::optional<long>> scrolled;
        for (const Sample& sample : samples) {
            const BackdropMatcher::Match match = matcher.match(sample.band);
            // A sample without a match still gets an empty entry, so indices here and in samples
            // stay the same.
            scrolled.push_back(match.found() ? std::optional<long>(scroll.add(match.scroll, sample.at)) : std::nullopt);
        }
        if (scroll.lostTrack())
            fail("lost track of the backdrop: it was not found for over a second");
        // The first and last samples in the window that show the backdrop; with a single one, to
        // stays empty and no pace can be formed.
        std::optional<std::size_t> from, to;
        for (std::size_t i = first; i < last; ++i) {
            if (!scrolled[i])
                ++figures.offTrack;
            else if (!from)
                from = i;
            else
                to = i;
        }
        figures.samples = static_cast<int>(last - first);
        if (!from || !to)
            fail("the backdrop was found in fewer than two samples");
        // Divides by the time between these two samples, not by the span of the Marks: 8000 px is
        // 1600 steps, which over 19.9 s makes 80.4 steps/s.
        const double steps = static_cast<double>(*scrolled[*to] - *scrolled[*from]) / walkStepPx;
        figures.stepsPerSecond = steps / seconds(samples[*to].at - samples[*from].at);
        if (program.countsSteps)
            checkOwnCount(scrolled.back());
    }

    void checkOwnCount(std::optional<long> scrolled) const
    {
        // The reference's last line: "walked N steps".
        const std::string out = session->stdoutText();
        // The last "walked " counts, whatever was printed before it; if there is none, the empty
        // stream fails the parse below.
        const auto at = out.rfind("walked ");
        std::istringstream line(at == std::string::npos ? "" : out.substr(at));
        std::string verb, unit;
        long walked = 0;
        if (!(line >> verb >> walked >> unit) || unit != "steps")
            fail("it did not say how many steps it walked");
        if (!scrolled)
            fail("the backdrop was not found after walking; it walked " + std::to_string(walked) + " steps");
        // Compared exactly, without tolerance: 3 steps must read as 15 px. One wrongly unwrapped
        // period would show up here.
        if (*scrolled != walked * walkStepPx)
            fail("the backdrop read " + std::to_string(*scrolled) + " px of walking, but it walked " +
                 std::to_string(walked) + " steps (" + std::to_string(walked * walkStepPx) + " px)");
    }

    // Run keeps references only, so program, settings and matcher must outlive it.
    const Program& program;
    const PaceSettings& settings;
    const BackdropMatcher& matcher;
    // Members are destroyed in reverse order, so the session goes before the counter and the
    // directory it was started with.
    TempDir dir;
    SharedCounter frames;
    std::unique_ptr<e2e::GameSession> session;
    e2e::GameWindow* window = nullptr;
    Clock::time_point appeared;
    std::vector<Sample> samples;
};

} // namespace

RunFigures playAndMeasure(const Program& program, const PaceSettings& settings, const BackdropMatcher& matcher)
{
    Run run(program, settings, matcher);
    return run.measure();
}
