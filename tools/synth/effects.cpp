// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "effects.h"

#include "voices.h"

namespace synth {

namespace {

// Builds each effect sample by sample in a track of fixed length, shaping tone and noise with
// decays and then with the linear envelope from frame. Oscillator phases are running sums of
// frequency over rate, so a sweeping pitch never makes the wave jump. Noise generators are local
// and have fixed seeds, so repeated calls give the same samples.
long samplesOf(double seconds, int rate)
{
    return static_cast<long>(std::floor(seconds * rate + 0.5));
}

// Rises linearly from 0 over `attack` samples, falls linearly to 0 at len.
double frame(long i, long len, long attack)
{
    // An attack of 0 skips the division and starts at full level. With rate 22050, rate / 300
    // gives 73 samples, about 3 ms.
    const double up = i < attack ? static_cast<double>(i) / attack : 1.0;
    return up * static_cast<double>(len - i) / len;
}

} // namespace

std::vector<double> jumpEffect(int rate)
{
    const long len = samplesOf(0.2, rate);
    Track t(len, false);
    double phase = 0.0;
    double sub = 0.0;
    for (long i = 0; i < len; ++i) {
        const double x = static_cast<double>(i) / len;
        // Sweeps up 1.6 octaves, from 260 Hz towards about 788 Hz.
        const double f = 260.0 * dexp2(1.6 * x);
        const double dt = f / rate;
        const double duty = 0.25 + 0.25 * x;
        const double v = pulseSample(phase, dt, duty) + 0.5 * triangleSample(sub);
        t.add(i, v * frame(i, len, rate / 300) * (0.6 + 0.4 * dexp(-x * 4.0)));
        phase += dt;
        if (phase >= 1.0)
            phase -= 1.0;
        // Half the phase step puts the triangle an octave below the pulse.
        sub += dt / 2;
        if (sub >= 1.0)
            sub -= 1.0;
    }
    return t.samples();
}

std::vector<double> punchEffect(int rate)
{
    const long len = samplesOf(0.15, rate);
    Track t(len, false);
    Rng rng(0x70756e63u);
    double phase = 0.0;
    double low = 0.0;
    for (long i = 0; i < len; ++i) {
        const double sec = static_cast<double>(i) / rate;
        const double n = rng.bipolar();
        // A one-pole low-pass: low moves a quarter of the way to each new noise value, which dulls
        // the hiss into the body of the thump.
        low += 0.25 * (n - low);
        const double thump = sin2pi(phase) * dexp(-sec / 0.05);
        // Falls from 215 Hz towards 55 Hz. The phase is not wrapped because sin2pi folds any phase
        // itself.
        phase += (55.0 + 160.0 * dexp(-sec / 0.02)) / rate;
        const double body = 1.6 * low * dexp(-sec / 0.025);
        const double slap = n * dexp(-sec / 0.006);
        t.add(i, (thump + body + 0.5 * slap) * frame(i, len, rate / 1000));
    }
    return t.samples();
}

std::vector<double> hitEffect(int rate)
{
    const long len = samplesOf(0.3, rate);
    Track t(len, false);
    Rng rng(0x68697421u);
    double phase = 0.0;
    for (long i = 0; i < len; ++i) {
        const double x = static_cast<double>(i) / len;
        const double sec = static_cast<double>(i) / rate;
        // Falls 2.1 octaves, from 620 Hz towards about 145 Hz.
        const double f = 620.0 * dexp2(-2.1 * x);
        const double dt = f / rate;
        // Swings the tone's level between 0.5 and 1 at 38 times a second.
        const double buzz = 0.75 + 0.25 * sin2pi(38.0 * sec);
        const double tone = pulseSample(phase, dt, 0.5) * buzz;
        const double grit = rng.bipolar() * dexp(-sec / 0.04);
        t.add(i, (0.8 * tone + 0.45 * grit) * frame(i, len, rate / 500));
        phase += dt;
        if (phase >= 1.0)
            phase -= 1.0;
    }
    return t.samples();
}

} // namespace synth
