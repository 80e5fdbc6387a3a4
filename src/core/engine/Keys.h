#pragma once

#include "CachedCoefficient.h"
#include "Keyboard.h"
#include "SoftClip.h"
#include "MathConstants.h"

#include <array>
#include <cmath>

namespace zt
{

// Envelope-like times run from 2 ms at 0 to 10 s at 1 on an exponential law.
inline double envelopeSeconds(double x) noexcept
{
    return 0.002 * std::pow(5000.0, x);
}

// One-pole coefficient for a time constant in seconds.
inline double onePoleCoefficient(double timeConstant, double sampleRate) noexcept
{
    return 1.0 - std::exp(-1.0 / (timeConstant * sampleRate));
}

// The attack aims at 1.25 and stops at 1: ln 5 time constants, so the whole attack time.
constexpr double attackTimeConstants = 1.609;
// Decay and release fall by 95 % in the time the knob shows.
constexpr double fallTimeConstants = 3.0;

// The KORG-35 style low-pass of one key: two trapezoidal one-pole low-passes with a saturating
// high-passed feedback from the second back to the first, resolved without a unit delay.
struct KeyFilter
{
    // Integrator states: first low-pass, second low-pass, feedback high-pass.
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    // Sub-rate coefficients; a key keeps the last ones it had while idle.
    double G = 0.0, alpha0 = 0.0, beta2 = 0.0, beta3 = 0.0;

    void clearStates() noexcept { s1 = s2 = s3 = 0.0; }

    // Cutoff in Hz (already clamped) and feedback gain K into the coefficients.
    void setCutoff(double cutoffHz, double feedback, double sampleRate) noexcept
    {
        const double g = std::tan(pi * cutoffHz / sampleRate);
        G = g / (1.0 + g);
        alpha0 = 1.0 / (1.0 - feedback * G + feedback * G * G);
        beta2 = (feedback - feedback * G) / (1.0 + g);
        beta3 = -1.0 / (1.0 + g);
    }

    // The cutoff the current coefficients stand for.
    double cutoffHz(double sampleRate) const noexcept { return std::atan(G / (1.0 - G)) * sampleRate / pi; }

    double process(double x, double feedback) noexcept
    {
        const double d1 = (x - s1) * G;
        const double y1 = s1 + d1;
        s1 = y1 + d1;
        const double u = alpha0 * (y1 + beta2 * s2 + beta3 * s3);
        const double d2 = (sat(u) - s2) * G;
        const double y2 = s2 + d2;
        s2 = y2 + d2;
        const double d3 = (feedback * y2 - s3) * G;
        s3 = s3 + 2.0 * d3;
        return y2;
    }
};

// The filters of all 48 keys, field by field (one array per state and coefficient), so that
// neighbouring keys sit side by side in memory and run through the filter step together.
struct KeyFilterBank
{
    using Column = std::array<double, keyboardKeys>;
    alignas(32) Column s1 {};
    alignas(32) Column s2 {};
    alignas(32) Column s3 {};
    alignas(32) Column G {};
    alignas(32) Column alpha0 {};
    alignas(32) Column beta2 {};
    alignas(32) Column beta3 {};

    KeyFilter key(int k) const noexcept
    {
        const auto i = (std::size_t) k;
        return KeyFilter { s1[i], s2[i], s3[i], G[i], alpha0[i], beta2[i], beta3[i] };
    }
    void setCoefficients(int k, const KeyFilter& f) noexcept
    {
        const auto i = (std::size_t) k;
        G[i] = f.G;
        alpha0[i] = f.alpha0;
        beta2[i] = f.beta2;
        beta3[i] = f.beta3;
    }
    void clearStates(int k) noexcept
    {
        const auto i = (std::size_t) k;
        s1[i] = s2[i] = s3[i] = 0.0;
    }

    // One filter step of every key whose `sounding` lane is non-zero, exactly KeyFilter::process:
    // `out` gets its output times `level`, and +0 for the other keys, whose states stay as they were.
    // `wideLanes` runs the four-lane AVX2 form (same bits; only where cpuHasAvx2()). Only the
    // groups of lanes holding a key of `visit` are computed (it must hold every sounding key);
    // the others' `out` keeps what it held.
    void process(const Column& wave, const Column& level, const Column& sounding, double feedback, Column& out,
                 bool wideLanes, std::uint64_t visit = ~std::uint64_t { 0 }) noexcept;
    // The same step for the keys of `sounding` alone, each by itself with scalars (same bits):
    // for a few keys, whose groups' other lanes would be computed for nothing. `out` of other keys
    // keeps what it held.
    void processSole(const Column& wave, const Column& level, double feedback, Column& out,
                     std::uint64_t sounding) noexcept;
};

} // namespace zt
