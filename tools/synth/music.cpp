// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "music.h"

#include "voices.h"

#include <sstream>
#include <stdexcept>

namespace synth {

// Turns a score into the samples of one loop. renderMusic first flattens the sections into chords
// and pulse widths per step, one long lead line, and bass, arpeggio and drum patterns per bar,
// throwing on uneven input; only then does it mix the voices. Every position is a whole multiple
// of the step from stepSamples: 22050 Hz at 135 BPM gives 1323000 / 540 = 2450 samples.
long stepSamples(int rate, int bpm)
{
    const long num = 60L * rate;
    const long den = 4L * bpm;
    if (bpm <= 0 || num % den != 0)
        throw std::invalid_argument("a sixteenth at " + std::to_string(bpm) + " BPM is not a whole number of samples");
    return num / den;
}

namespace {

std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Counts tokens only. A wrong note or degree passes here and throws later, when its event is
// rendered.
void requireSteps(const std::string& line, std::size_t steps, const std::string& what)
{
    if (words(line).size() != steps)
        throw std::invalid_argument(what + " is not " + std::to_string(steps) + " steps: " + line);
}

// The registers: bass roots from Bb1 to A2, arpeggio roots from A3 to G#4.
int bassRoot(int pc)
{
    // Adding 12 keeps the left side of % from going negative. D (2) gives 34 + 4 = 38, and A (9)
    // gives 34 + 11 = 45, the top of the range.
    return 34 + (pc - 10 + 12) % 12;
}
int arpRoot(int pc)
{
    // The same folding from A: D (2) gives 57 + 5 = 62, and G# (8) gives 57 + 11 = 68.
    return 57 + (pc - 9 + 12) % 12;
}

// The pulse width is a parameter because it changes by section; the bass and arpeggio tones are
// the same throughout.
Tone leadTone(double duty)
{
    Tone t;
    t.wave = Wave::Pulse;
    t.duty = duty;
    t.gain = 0.28;
    t.attack = 0.004;
    t.decay = 0.12;
    t.sustain = 0.65;
    t.release = 0.03;
    t.gap = 0.006;
    t.vibratoDepth = 0.2;
    t.vibratoDelay = 0.14;
    return t;
}

Tone bassTone()
{
    Tone t;
    t.wave = Wave::Triangle;
    t.gain = 0.5;
    t.attack = 0.002;
    t.decay = 0.2;
    t.sustain = 0.8;
    t.release = 0.02;
    t.gap = 0.004;
    return t;
}

Tone arpTone()
{
    Tone t;
    t.wave = Wave::Pulse;
    t.duty = 0.125;
    t.gain = 0.09;
    t.attack = 0.001;
    t.decay = 0.04;
    t.sustain = 0.15;
    t.release = 0.015;
    t.gap = 0.003;
    return t;
}

} // namespace

std::vector<double> renderMusic(const Score& score, int rate)
{
    const long step = stepSamples(rate, score.bpm);

    // Lay out the whole tune on one grid of steps.
    std::vector<Chord> chordAt;
    // Runs parallel to chordAt, one entry per step, so a step counted from the start of the tune
    // indexes both.
    std::vector<double> dutyAt;
    std::string lead;
    std::vector<std::string> drums;
    struct BarPatterns {
        std::string bass, arp;
    };
    std::vector<BarPatterns> bars;
    for (const Section& sec : score.sections) {
        const std::size_t n = sec.chords.size();
        if (sec.lead.size() != n || sec.drums.size() != n)
            throw std::invalid_argument("section " + sec.name + ": chords, lead and drums differ in bars");
        requireSteps(sec.bass, kStepsPerBar, sec.name + " bass");
        // An empty arpeggio is allowed: parseLine later finds no events in it, so those bars stay
        // without one.
        if (!sec.arp.empty())
            requireSteps(sec.arp, kStepsPerBar, sec.name + " arpeggio");
        for (std::size_t b = 0; b < n; ++b) {
            const std::vector<std::string> names = words(sec.chords[b]);
            // The chord count must divide 16 so that each chord gets an equal share of the bar.
            // The empty test comes first, as it guards the division.
            if (names.empty() || kStepsPerBar % names.size() != 0)
                throw std::invalid_argument("section " + sec.name + ": bad chords " + sec.chords[b]);
            for (int s = 0; s < kStepsPerBar; ++s) {
                // With "Gm A", steps 0 to 7 give index 0 and steps 8 to 15 give index 1.
                chordAt.push_back(parseChord(names[s * names.size() / kStepsPerBar]));
                dutyAt.push_back(sec.leadDuty);
            }
            requireSteps(sec.lead[b], kStepsPerBar, sec.name + " lead");
            // The space keeps the last token of this bar apart from the first of the next. Joining
            // the bars lets a "-" at the start of a bar hold a note from the bar before.
            lead += sec.lead[b] + " ";
            if (sec.drums[b].size() != static_cast<std::size_t>(kStepsPerBar))
                throw std::invalid_argument(sec.name + " drums are not 16 steps: " + sec.drums[b]);
            drums.push_back(sec.drums[b]);
            bars.push_back({sec.bass, sec.arp});
        }
    }
    const long totalSteps = static_cast<long>(chordAt.size());
    if (totalSteps == 0)
        throw std::invalid_argument("empty score");
    const long length = totalSteps * step;

    // Lead, with a quiet echo three sixteenths later (read circularly).
    Track leadTrack(length, true);
    // Each note takes the pulse width at its first step, even if it is held into another section.
    for (const Event& e : parseLine(lead))
        renderTone(leadTrack, e.step * step, e.length * step, midiHz(noteMidi(e.token)),
                   leadTone(dutyAt[static_cast<std::size_t>(e.step)]), rate);

    // The lead has its own track so that the echo repeats it alone, and only once.
    Track mix(length, true);
    const long echo = 3 * step;
    // For i below echo the index is negative and reads the end of the loop, so the last notes echo
    // over its start.
    for (long i = 0; i < length; ++i)
        mix.add(i, leadTrack.at(i) + 0.3 * leadTrack.at(i - echo));

    // Bass and arpeggio follow the chord under each of their notes.
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const long barStep = static_cast<long>(b) * kStepsPerBar;
        // Event steps count from the start of the bar's pattern, so barStep moves them onto the
        // tune's grid. Each bar is parsed alone, so a hold cannot cross a bar line here.
        for (const Event& e : parseLine(bars[b].bass)) {
            // The chord is looked up where the note starts; a note held over a chord change keeps
            // its pitch.
            const Chord& c = chordAt[static_cast<std::size_t>(barStep + e.step)];
            renderTone(mix, (barStep + e.step) * step, e.length * step,
                       midiHz(bassRoot(c.root) + degreeSemitones(c, e.token)), bassTone(), rate);
        }
        for (const Event& e : parseLine(bars[b].arp)) {
            const Chord& c = chordAt[static_cast<std::size_t>(barStep + e.step)];
            renderTone(mix, (barStep + e.step) * step, e.length * step,
                       midiHz(arpRoot(c.root) + degreeSemitones(c, e.token)), arpTone(), rate);
        }
    }

    // Seeded anew in each call, so rendering the same score again gives the same drum noise.
    Rng rng(0x4b6f7276u);
    for (std::size_t b = 0; b < drums.size(); ++b) {
        for (int s = 0; s < kStepsPerBar; ++s) {
            const long at = (static_cast<long>(b) * kStepsPerBar + s) * step;
            switch (drums[b][static_cast<std::size_t>(s)]) {
            case 'k':
                kick(mix, at, 0.55, rate);
                break;
            case 's':
                snare(mix, at, 0.3, rng, rate);
                break;
            case 'h':
                hat(mix, at, 0.12, false, rng, rate);
                break;
            case 'o':
                hat(mix, at, 0.1, true, rng, rate);
                break;
            case 'c':
                kick(mix, at, 0.55, rate);
                crash(mix, at, 0.12, rng, rate);
                break;
            case '.':
                break;
            default:
                // Drum characters are first checked here, after the pitched voices are mixed; the
                // throw discards that work.
                throw std::invalid_argument(std::string("bad drum step '") + drums[b][static_cast<std::size_t>(s)] +
                                            "'");
            }
        }
    }
    return mix.samples();
}

} // namespace synth
