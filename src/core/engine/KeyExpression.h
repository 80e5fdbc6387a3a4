#pragma once

#include "Keyboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zt
{

// What a host or a pressure-sensitive keyboard asks of one key alone, on top of the panel's
// settings: a cutoff shift, an EG intensity shift and a level. Only keys with a live expression
// (bit k of `live`) are looked at, so a keyboard played without expression costs nothing more.
// The targets jump when an event arrives; what the engine uses glides to them (about 5 ms), so a
// coarse host curve makes no zipper noise.
struct KeyExpression
{
    using Column = std::array<double, keyboardKeys>;

    // Targets as the events left them. Cutoff and EG intensity are in the knobs' own units (the
    // knob value plus the shift is clamped to the knob's range); `pressure` is 0..1 and moves the
    // cutoff by the pressure depth; `level` is a gain on the knob's VCA level (1 leaves it).
    Column cutoff {}, egInt {}, pressure {}, vcaShift {}, volume = filled(1.0);
    // The gliding values the engine reads.
    Column cutoffNow {}, egIntNow {}, pressureNow {}, levelNow = filled(1.0);
    std::uint64_t live = 0;

    static constexpr Column filled(double x) noexcept
    {
        Column c {};
        for (auto& v : c)
            v = x;
        return c;
    }

    bool neutralTarget(std::size_t k) const noexcept
    {
        return cutoff[k] == 0.0 && egInt[k] == 0.0 && pressure[k] == 0.0 && vcaShift[k] == 0.0 && volume[k] == 1.0;
    }

    // A new target for one key: it becomes live.
    void touch(int key) noexcept { live |= std::uint64_t { 1 } << key; }

    // The key's voice has ended: its expression ends with it, at once.
    void clear(int key) noexcept
    {
        const auto k = (std::size_t) key;
        cutoff[k] = egInt[k] = pressure[k] = vcaShift[k] = 0.0;
        volume[k] = 1.0;
        cutoffNow[k] = egIntNow[k] = pressureNow[k] = 0.0;
        levelNow[k] = 1.0;
        live &= ~(std::uint64_t { 1 } << key);
    }

    void clearAll() noexcept
    {
        for (int k = 0; k < keyboardKeys; ++k)
            clear(k);
    }

    // The level gain a key aims at: its VCA level shifted and clamped like the knob, relative to
    // the knob (the common VCA applies the knob itself), times its volume expression. Below a
    // knob of 0.01 the ratio is taken at 0.01: a key raised from a closed VCA would otherwise
    // drive the common section before the VCA with an enormous gain, and burst out of the
    // resonators when the knob opens.
    static constexpr double lowestRelativeVca = 0.01;
    double levelTarget(std::size_t k, double vca1) const noexcept
    {
        const double shifted = std::clamp(vca1 + vcaShift[k], 0.0, 1.0);
        return shifted / std::max(vca1, lowestRelativeVca) * volume[k];
    }

    // One glide step of every live key towards its targets, by `keep` (the part of the distance
    // that stays). A key whose targets are neutral and which has arrived stops being live.
    void glide(double keep, double vca1) noexcept
    {
        for (std::uint64_t keys = live; keys != 0; keys &= keys - 1)
        {
            const int key = __builtin_ctzll(keys);
            const auto k = (std::size_t) key;
            const auto approach = [keep](double now, double target)
            {
                const double next = target + (now - target) * keep;
                return std::abs(next - target) < 1e-7 ? target : next;
            };
            cutoffNow[k] = approach(cutoffNow[k], cutoff[k]);
            egIntNow[k] = approach(egIntNow[k], egInt[k]);
            pressureNow[k] = approach(pressureNow[k], pressure[k]);
            levelNow[k] = approach(levelNow[k], levelTarget(k, vca1));
            if (neutralTarget(k) && cutoffNow[k] == 0.0 && egIntNow[k] == 0.0 && pressureNow[k] == 0.0
                && levelNow[k] == 1.0)
                live &= ~(std::uint64_t { 1 } << key);
        }
    }
};

} // namespace zt
