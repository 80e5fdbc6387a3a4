#pragma once

// What the plain models of the tape delay and the reverb share: the held-sample update and the
// noise generators written out as described, and a driver that runs a stage and its model side
// by side, block by block with changing settings, and demands the same bits.

#include "fx/FxShared.h"

#include <gtest/gtest.h>
#include <vector>

namespace plainmodel
{

// Interpolated output of a core running every c samples; h[counter] is what a sample reads.
inline void hold (double h[5], double y, int c)
{
    if (c == 1) { h[0] = y; }
    else if (c == 2) { h[0] = h[2]; h[1] = (h[2] + y) / 2.0; h[2] = y; }
    else if (c == 3) { h[0] = h[3]; h[1] = (y + h[3] + y) / 3.0; h[2] = (y + h[3] + h[3]) / 3.0; h[3] = y; }
    else { h[0] = h[4]; h[2] = (y + h[4]) / 2.0; h[1] = (h[4] + h[2]) / 2.0; h[3] = (h[2] + y) / 2.0; h[4] = y; }
}

inline void advance (std::uint32_t (&noise)[2])
{
    for (auto& state : noise)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
    }
}

inline int cycles (double rate)
{
    const int c = (int) std::floor (rate / 44100.0);
    return c < 2 ? 1 : (c > 4 ? 4 : c);
}

// Stage and model get the same blocks (settingsOf(block) for each) cut into the same chunks.
template <typename Stage, typename Model, typename SettingsOf>
void expectSameBits (Stage& stage, Model& model, std::vector<double> left, std::vector<double> right,
                     int blockLength, SettingsOf settingsOf, const char* what)
{
    std::vector<double> modelLeft = left, modelRight = right;
    const int length = (int) left.size();
    for (int block = 0; block * blockLength < length; ++block)
    {
        const zt::FxSettings s = settingsOf (block);
        stage.beginBlock (s);
        model.block (s);
        const int end = std::min (length, (block + 1) * blockLength);
        for (int done = block * blockLength; done < end; done += zt::maxChunk)
        {
            const int count = std::min (zt::maxChunk, end - done);
            stage.process (left.data() + done, right.data() + done, count);
            model.chunk (modelLeft.data() + done, modelRight.data() + done, count);
        }
    }
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], modelLeft[i]) << what << ", left sample " << i;
        ASSERT_EQ (right[i], modelRight[i]) << what << ", right sample " << i;
    }
}

} // namespace plainmodel
