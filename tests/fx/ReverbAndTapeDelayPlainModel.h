#pragma once

// What the plain models of the effect stages share: the held-sample update, the noise generators
// and the glide of jumped filter settings written out as described, and a driver that runs a
// stage and its model side by side, block by block with changing settings, and demands the same bits.

#include "fx/FxShared.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace plainmodel
{

// Interpolated output of a core running every c samples; h[counter] is what a sample reads.
inline void hold(double h[5], double y, int c)
{
    if (c == 1)
    {
        h[0] = y;
    }
    else if (c == 2)
    {
        h[0] = h[2];
        h[1] = (h[2] + y) / 2.0;
        h[2] = y;
    }
    else if (c == 3)
    {
        h[0] = h[3];
        h[1] = (y + h[3] + y) / 3.0;
        h[2] = (y + h[3] + h[3]) / 3.0;
        h[3] = y;
    }
    else
    {
        h[0] = h[4];
        h[2] = (y + h[4]) / 2.0;
        h[1] = (h[4] + h[2]) / 2.0;
        h[3] = (h[2] + y) / 2.0;
        h[4] = y;
    }
}

inline void advance(std::uint32_t (&noise)[2])
{
    for (auto& state : noise)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
    }
}

inline int cycles(double rate)
{
    const int c = (int) std::floor(rate / 44100.0);
    return c < 2 ? 1 : (c > 4 ? 4 : c);
}

// A filter setting that changes glides to its new value over round (0.03 x rate) samples, by equal
// ratios (frequencies, resonances) or equal steps (decibels, positions), starting again from where
// it stands whenever the target changes. While any setting of a stage glides, each chunk runs in
// spans of 32 samples from its start, and before each span the settings move the span's length on
// and the coefficients are derived again from them. A stage not run since its reset takes a new
// value at once.
struct Glide
{
    bool byRatio = false;
    double from = 0, now = 0, target = 0;
    int total = 1, remaining = 0;

    void set(double value, bool atOnce, double rate)
    {
        if (atOnce)
        {
            from = now = target = value;
            remaining = 0;
        }
        else if (value != target)
        {
            from = now;
            target = value;
            total = remaining = std::max(1, (int) std::lround(0.03 * rate));
        }
    }

    void move(int samples)
    {
        remaining = std::max(0, remaining - samples);
        if (remaining == 0)
            now = target;
        else if (byRatio)
            now = target * std::pow(from / target, (double) remaining / (double) total);
        else
            now = target + (from - target) * ((double) remaining / (double) total);
    }
};
constexpr int glideSpan = 32;

// Stage and model get the same blocks (settingsOf(block) for each) cut into the same chunks.
template <typename Stage, typename Model, typename SettingsOf>
void expectSameBits(Stage& stage, Model& model, std::vector<double> left, std::vector<double> right, int blockLength,
                    SettingsOf settingsOf, const char* what)
{
    std::vector<double> modelLeft = left, modelRight = right;
    const int length = (int) left.size();
    for (int block = 0; block * blockLength < length; ++block)
    {
        const zt::FxSettings s = settingsOf(block);
        stage.beginBlock(s);
        model.block(s);
        const int end = std::min(length, (block + 1) * blockLength);
        for (int done = block * blockLength; done < end; done += zt::maxChunk)
        {
            const int count = std::min(zt::maxChunk, end - done);
            stage.process(left.data() + done, right.data() + done, count);
            model.chunk(modelLeft.data() + done, modelRight.data() + done, count);
        }
    }
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(left[i], modelLeft[i]) << what << ", left sample " << i;
        ASSERT_EQ(right[i], modelRight[i]) << what << ", right sample " << i;
    }
}

} // namespace plainmodel
