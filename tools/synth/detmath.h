// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Arithmetic that gives the same bits on every run and every IEEE-754 machine:
// only +, -, *, / (with floating-point contraction switched off for this
// target), std::floor and std::ldexp, which are exact. No libm sin/exp/pow,
// whose last bit may differ between library versions.

#include <cmath>
#include <cstdint>

namespace synth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;

// sin(2*pi*phase) for any phase, by folding into [-pi/2, pi/2] and a Taylor
// polynomial (error below 1e-9 there).
inline double sin2pi(double phase)
{
    double p = phase - std::floor(phase); // [0, 1)
    if (p >= 0.5)
        p -= 1.0; // [-0.5, 0.5)
    double x = p * (2.0 * kPi);
    if (x > kPi / 2)
        x = kPi - x;
    else if (x < -kPi / 2)
        x = -kPi - x;
    const double x2 = x * x;
    return x *
           (1.0 + x2 * (-1.0 / 6 +
                        x2 * (1.0 / 120 +
                              x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 + x2 * (-1.0 / 39916800 +
                                                                             x2 * (1.0 / 6227020800.0 +
                                                                                   x2 * (-1.0 / 1307674368000.0))))))));
}

// e^x: x = k*ln2 + r with |r| <= ln2/2, a Taylor polynomial for e^r, and an
// exact scaling by 2^k.
inline double dexp(double x)
{
    if (x < -700.0)
        return 0.0;
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term = term * r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

inline double dexp2(double x)
{
    return dexp(x * kLn2);
}

// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz).
inline double midiHz(double midi)
{
    return 440.0 * dexp2((midi - 69.0) / 12.0);
}

// xorshift32 with a fixed seed: the only source of noise.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed ? seed : 0x6d2b79f5u) {}
    std::uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [-1, 1).
    double bipolar() { return static_cast<double>(next()) / 2147483648.0 - 1.0; }

private:
    std::uint32_t state_;
};

} // namespace synth
