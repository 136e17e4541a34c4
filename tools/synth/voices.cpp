// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "voices.h"

namespace synth {

namespace {

// Synthesises tonal notes and drum hits sample by sample and adds them into the caller's Track, so
// overlapping voices sum. renderTone shapes an envelope and feeds a running phase to the pulse or
// triangle oscillator, while the drums combine sines or noise with exponential decays and the
// edges fade. The pulse is smoothed by polyBlep, which is nonzero only within one step dt of a
// phase wrap. The noise drums draw one value per sample from the caller's Rng, so the order of
// calls changes the result.
double polyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Rounds to the nearest sample: 0.003 s at 44100 Hz is 132.3, giving 132.
long secondsToSamples(double s, int rate)
{
    return static_cast<long>(std::floor(s * rate + 0.5));
}

// A linear fade to 0 over the last `fade` samples of a hit of `len` samples,
// and a short fade-in, so every hit starts and ends at exactly zero.
double edges(long i, long len, long fadeIn, long fadeOut)
{
    double g = 1.0;
    // A fade length of 0 never enters its branch, so neither division sees a zero.
    if (i < fadeIn)
        g *= static_cast<double>(i) / fadeIn;
    if (i >= len - fadeOut)
        g *= static_cast<double>(len - i) / fadeOut;
    return g;
}

} // namespace

double pulseSample(double phase, double dt, double duty)
{
    double v = phase < duty ? 1.0 : -1.0;
    v += polyBlep(phase, dt);
    double fall = phase - duty;
    // The wrap puts a sample just before the falling edge near 1: phase 0.24 with duty 0.25 gives
    // 0.99, so polyBlep corrects both sides of the edge.
    if (fall < 0.0)
        fall += 1.0;
    v -= polyBlep(fall, dt);
    // The raw pulse averages 2 * duty - 1; at duty 0.25 that is -0.5, so the levels become 1.5 and
    // -0.5.
    return v - (2.0 * duty - 1.0);
}

double triangleSample(double phase)
{
    if (phase < 0.25)
        return 4.0 * phase;
    if (phase < 0.75)
        return 2.0 - 4.0 * phase;
    return 4.0 * phase - 4.0;
}

void renderTone(Track& t, long start, long slot, double hz, const Tone& tone, int rate)
{
    const long gap = secondsToSamples(tone.gap, rate);
    long release = secondsToSamples(tone.release, rate);
    const long attack = secondsToSamples(tone.attack, rate);
    const long end = slot - gap; // the envelope is 0 from here on
    // Release gets at most half of the sounding part. If the gap fills the slot, end is not
    // positive and the loop never runs.
    if (release > end / 2)
        release = end / 2;
    const long releaseStart = end - release;
    double phase = 0.0;
    for (long i = 0; i < end; ++i) {
        const double sec = static_cast<double>(i) / rate;
        double env = tone.sustain + (1.0 - tone.sustain) * dexp(-sec / tone.decay);
        if (i < attack)
            env *= static_cast<double>(i) / attack;
        if (i >= releaseStart)
            env *= static_cast<double>(end - i) / release;

        double f = hz;
        if (tone.vibratoDepth > 0.0 && sec > tone.vibratoDelay) {
            double depth = (sec - tone.vibratoDelay) / 0.1;
            depth = depth > 1.0 ? tone.vibratoDepth : depth * tone.vibratoDepth;
            // Semitones over 12 are octaves. The sine starts from 0 when the delay ends, so the
            // pitch does not jump.
            f = hz * dexp2(depth / 12.0 * sin2pi(tone.vibratoRate * (sec - tone.vibratoDelay)));
        }
        const double dt = f / rate;
        const double v = tone.wave == Wave::Pulse ? pulseSample(phase, dt, tone.duty) : triangleSample(phase);
        t.add(start + i, tone.gain * env * v);
        // Summing steps, rather than multiplying f by time, keeps the wave continuous while
        // vibrato moves f.
        phase += dt;
        if (phase >= 1.0)
            phase -= 1.0;
    }
}

void kick(Track& t, long start, double gain, int rate)
{
    const long len = secondsToSamples(0.22, rate);
    double phase = 0.0;
    for (long i = 0; i < len; ++i) {
        const double sec = static_cast<double>(i) / rate;
        // The pitch falls from 168 Hz toward 48 Hz, and is near 92 Hz after 0.025 s.
        const double f = 48.0 + 120.0 * dexp(-sec / 0.025);
        const double env = dexp(-sec / 0.09) * edges(i, len, rate / 1000, rate / 100);
        t.add(start + i, gain * env * sin2pi(phase));
        phase += f / rate;
    }
}

void snare(Track& t, long start, double gain, Rng& rng, int rate)
{
    const long len = secondsToSamples(0.14, rate);
    double phase = 0.0;
    double low = 0.0;
    for (long i = 0; i < len; ++i) {
        const double sec = static_cast<double>(i) / rate;
        const double n = rng.bipolar();
        low += 0.55 * (n - low); // soften the top of the noise a little
        const double body = sin2pi(phase) * dexp(-sec / 0.03);
        phase += (190.0 - 40.0 * sec / 0.14) / rate;
        const double env = edges(i, len, rate / 2000, rate / 100);
        t.add(start + i, gain * env * (0.8 * low * dexp(-sec / 0.045) + 0.5 * body));
    }
}

void hat(Track& t, long start, double gain, bool open, Rng& rng, int rate)
{
    const long len = secondsToSamples(open ? 0.16 : 0.05, rate);
    const double tau = open ? 0.05 : 0.012;
    double prev = 0.0;
    for (long i = 0; i < len; ++i) {
        const double sec = static_cast<double>(i) / rate;
        const double n = rng.bipolar();
        const double high = 0.5 * (n - prev); // first difference: keeps the hiss
        prev = n;
        t.add(start + i, gain * high * dexp(-sec / tau) * edges(i, len, rate / 4000, rate / 200));
    }
}

void crash(Track& t, long start, double gain, Rng& rng, int rate)
{
    const long len = secondsToSamples(1.2, rate);
    double prev = 0.0;
    for (long i = 0; i < len; ++i) {
        const double sec = static_cast<double>(i) / rate;
        const double n = rng.bipolar();
        // Equals 0.75 * n - 0.5 * prev, so unlike the hat it keeps some low end.
        const double high = 0.5 * (n - prev) + 0.25 * n;
        prev = n;
        t.add(start + i, gain * high * dexp(-sec / 0.35) * edges(i, len, rate / 2000, rate / 50));
    }
}

} // namespace synth
