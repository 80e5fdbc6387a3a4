#include "OfflineRender.h"

#include <algorithm>
#include <cmath>

namespace zt::render
{

std::int64_t renderLength(const EventList& events, double releaseSeconds, double sampleRate)
{
    return events.endSample + std::llround(releaseSeconds * sampleRate);
}

void renderBlocks(juce::AudioProcessor& processor, RenderPlayHead& playHead, const EventList& events,
                  std::int64_t totalSamples, int blockSize, WavOutput& output,
                  const std::function<void(std::int64_t samplesDone)>& afterBlock)
{
    const int numChannels = std::max(1, processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midi;
    EventCursor cursor(events);

    for (std::int64_t start = 0; start < totalSamples; start += blockSize)
    {
        const int length = static_cast<int>(std::min<std::int64_t>(blockSize, totalSamples - start));
        // The last block may be short: a view on the same channels, so nothing is reallocated.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), numChannels, length);
        block.clear();

        midi.clear();
        cursor.fillBlock(midi, start, length, start + length >= totalSamples);
        playHead.setBlockStart(start);
        processor.processBlock(block, midi);

        output.write(block, length);
        afterBlock(start + length);
    }
}

} // namespace zt::render
