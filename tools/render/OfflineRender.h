#pragma once

#include "RenderEvents.h"
#include "RenderPlayHead.h"
#include "WavOutput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>

namespace zt::render
{

// Samples to render: up to the end of the events, then the release tail.
std::int64_t renderLength(const EventList& events, double releaseSeconds, double sampleRate);

// A tail that ends by itself: as soon as every channel has stayed below `level` (a linear peak)
// for `quietSamples` samples in a row after the played part, or `longestSamples` after it at the
// latest. Pads, delays and reverbs ring for very different times; a fixed tail either cuts them
// off while they still sound (a click) or pads short sounds with long silence.
struct QuietTail
{
    float level = 0.0f;
    std::int64_t quietSamples = 0;
    std::int64_t longestSamples = 0;
};

// What afterBlock is told; it may throw to stop the render.
using BlockCallback = std::function<void(std::int64_t samplesDone)>;

// Plays the events through a processor that has been prepared for blockSize, block by block as a
// host would: each block's events at their offsets, the play head set to the block's start,
// processBlock, then the block appended to the output. afterBlock is told the samples done so
// far.
void renderBlocks(juce::AudioProcessor& processor, RenderPlayHead& playHead, const EventList& events,
                  std::int64_t totalSamples, int blockSize, WavOutput& output, const BlockCallback& afterBlock);

struct QuietTailResult
{
    std::int64_t samplesRendered = 0;
    // False when the longest tail was reached while the output still sounded.
    bool wentQuiet = false;
};

// The same, with a tail that ends when the output has gone quiet. The file ends with the whole
// quiet stretch.
QuietTailResult renderUntilQuiet(juce::AudioProcessor& processor, RenderPlayHead& playHead, const EventList& events,
                                 const QuietTail& tail, int blockSize, WavOutput& output,
                                 const BlockCallback& afterBlock);

} // namespace zt::render
