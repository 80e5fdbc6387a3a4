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

// Plays the events through a processor that has been prepared for blockSize, block by block as a
// host would: each block's events at their offsets, the play head set to the block's start,
// processBlock, then the block appended to the output. afterBlock is told the samples done so
// far; it may throw to stop the render.
void renderBlocks(juce::AudioProcessor& processor, RenderPlayHead& playHead, const EventList& events,
                  std::int64_t totalSamples, int blockSize, WavOutput& output,
                  const std::function<void(std::int64_t samplesDone)>& afterBlock);

} // namespace zt::render
