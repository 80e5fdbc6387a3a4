// Every factory sound, held as an ordinary two-hand chord through the whole processor, is clean
// at its own "Volume": no DC in the output, and at least 1 dB of headroom, an octave higher too.
#include "ChordRender.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
using zotest::Stereo;

Stereo playChord(int program, const std::vector<int>& notes, double heldSeconds, double tailSeconds)
{
    return zotest::playChord(program, notes, heldSeconds, tailSeconds, sampleRate);
}

// C2 G2 C3 E3 G3 B3 D4 G4: both hands, as a player holds a chord.
const std::vector<int> twoHandChord { 36, 43, 48, 52, 55, 59, 62, 67 };

std::vector<int> octaveUp(std::vector<int> notes)
{
    for (int& n : notes)
        n += 12;
    return notes;
}

// Mean of x over [from, to) seconds, weighted by a Hann window over that span.
double taperedMean(const std::vector<float>& x, double from, double to)
{
    const auto begin = (size_t) (from * sampleRate), end = (size_t) (to * sampleRate);
    double sum = 0.0, weights = 0.0;
    for (size_t i = begin; i < end; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * (double) (i - begin) / (double) (end - begin));
        sum += w * x[i];
        weights += w;
    }
    return sum / weights;
}

double decibels(double x)
{
    return 20.0 * std::log10(std::abs(x) + 1e-30);
}

class FactoryLevel : public testing::TestWithParam<int>
{
};

TEST_P(FactoryLevel, AHeldChordCarriesNoDc)
{
    const auto sound = playChord(GetParam(), twoHandChord, 2.6, 0.0);
    for (const auto* channel : { &sound.left, &sound.right })
    {
        const double dc = taperedMean(*channel, 0.5, 2.5);
        EXPECT_LT(decibels(dc), -80.0) << (channel == &sound.left ? "left" : "right") << " DC " << dc;
    }
}

TEST_P(FactoryLevel, ChordsLeaveOneDecibelOfHeadroom)
{
    for (const auto& chord : { twoHandChord, octaveUp(twoHandChord) })
    {
        const auto sound = playChord(GetParam(), chord, 8.0, 4.0);
        float peak = 0.0f;
        for (const auto* channel : { &sound.left, &sound.right })
            for (float x : *channel)
                peak = std::max(peak, std::abs(x));
        EXPECT_LT(decibels(peak), -1.0) << "chord from note " << chord.front() << " peaks at " << decibels(peak)
                                        << " dBFS";
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryLevel, testing::Range(0, (int) zt::presets().size()),
                         [](const testing::TestParamInfo<int>& info)
                         { return "Program" + std::to_string(info.param); });

} // namespace
