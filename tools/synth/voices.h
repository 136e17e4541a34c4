// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "detmath.h"

#include <cstddef>
#include <vector>

namespace synth {

// A mono buffer of doubles. A looping track wraps every write past its end
// round to its start, so a tail that crosses the loop point sounds at the top
// of the loop instead of being cut (the join stays seamless by construction).
class Track {
public:
    Track(long length, bool loop) : s_(static_cast<std::size_t>(length), 0.0), loop_(loop) {}
    void add(long i, double v)
    {
        const long n = length();
        if (loop_)
            i = ((i % n) + n) % n;
        else if (i < 0 || i >= n)
            return;
        s_[static_cast<std::size_t>(i)] += v;
    }
    double at(long i) const
    {
        const long n = length();
        return s_[static_cast<std::size_t>(((i % n) + n) % n)];
    }
    long length() const { return static_cast<long>(s_.size()); }
    const std::vector<double>& samples() const { return s_; }

private:
    std::vector<double> s_;
    bool loop_;
};

enum class Wave { Pulse, Triangle };

// One note of a tonal voice. The envelope rises from 0 over `attack`, decays
// with time constant `decay` toward `sustain`, and falls linearly to exactly
// 0 over `release`; the fall ends `gap` seconds before the slot ends, so a
// note never sounds past its own slot.
struct Tone {
    Wave wave = Wave::Pulse;
    double duty = 0.5; // pulse only: fraction of the cycle that is high
    double gain = 1.0;
    double attack = 0.003;      // seconds
    double decay = 0.1;         // seconds
    double sustain = 0.7;       // 0..1
    double release = 0.02;      // seconds
    double gap = 0.005;         // seconds of silence at the slot's end
    double vibratoDepth = 0.0;  // semitones
    double vibratoRate = 5.5;   // Hz
    double vibratoDelay = 0.15; // seconds before vibrato starts fading in
};

// Band-limited (polyBLEP) pulse with its DC removed, and a naive triangle;
// both start at phase 0.
double pulseSample(double phase, double dt, double duty);
double triangleSample(double phase);

void renderTone(Track& t, long start, long slot, double hz, const Tone& tone, int rate);

// Drum hits; `gain` scales each. Noise comes from the caller's Rng.
void kick(Track& t, long start, double gain, int rate);
void snare(Track& t, long start, double gain, Rng& rng, int rate);
void hat(Track& t, long start, double gain, bool open, Rng& rng, int rate);
void crash(Track& t, long start, double gain, Rng& rng, int rate);

} // namespace synth
