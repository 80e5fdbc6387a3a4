// Every factory sound, played as a held chord through the whole processor, makes finite sound
// that stays below full scale.
#include "ChordRender.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace
{

// Sums up both channels of one render. The defaults are the values playChord starts folding
// samples into, so an empty render would keep `finite` true and the peak at 0.
struct Level
{
    bool finite = true;
    float peak = 0.0f;
    double rms = 0.0;
};

// A five-note chord across both keyboard halves, held for 1.3 s and let go for 0.4 s.
Level playChord(int program, double sampleRate)
{
    const auto sound = zotest::playChord(program, { 48, 55, 64, 71, 76 }, 1.3, 0.4, sampleRate);
    Level level;
    double energy = 0.0;
    for (const auto* channel : { &sound.left, &sound.right })
        for (float x : *channel)
        {
            // A NaN sample would leave the peak as it was, since std::max keeps its first argument
            // when the comparison is false, so this separate flag is what reports it.
            level.finite = level.finite && std::isfinite(x);
            level.peak = std::max(level.peak, std::abs(x));
            energy += (double) x * x;
        }
    level.rms = std::sqrt(energy / (double) (sound.left.size() + sound.right.size()));
    return level;
}

class FactorySound : public testing::TestWithParam<std::tuple<int, double>>
{
};

TEST_P(FactorySound, SoundsFiniteAudibleAndBelowFullScale)
{
    const auto [program, sampleRate] = GetParam();
    const auto level = playChord(program, sampleRate);
    EXPECT_TRUE(level.finite);
    EXPECT_LT(level.peak, 1.0f) << "peak " << 20.0 * std::log10(level.peak) << " dBFS";
    // The floor is 10^-2.5, about 0.00316. A silent render prints as -600 dBFS instead of minus
    // infinity because of the added 1e-30.
    EXPECT_GT(level.rms, std::pow(10.0, -50.0 / 20.0)) << "rms " << 20.0 * std::log10(level.rms + 1e-30) << " dBFS";
}

INSTANTIATE_TEST_SUITE_P(Bank, FactorySound,
                         testing::Combine(testing::Range(0, (int) zt::presets().size()),
                                          testing::Values(44100.0, 48000.0, 96000.0)),
                         [](const testing::TestParamInfo<std::tuple<int, double>>& info) {
                             // Test names may not contain a decimal point, hence the cast: program
                             // 0 at 44100.0 becomes Program0At44100.
                             return "Program" + std::to_string(std::get<0>(info.param)) + "At"
                                    + std::to_string((int) std::get<1>(info.param));
                         });

} // namespace
