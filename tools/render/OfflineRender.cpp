/*
 * Drives a juce::AudioProcessor through a list of timed events and appends the sound to a WAV
 * output. Both public render functions share renderLoop, which fills, plays and writes one block
 * per turn; they differ in whether a QuietWatch is passed in. With a watch the loop can stop
 * inside a block, and the count returned is the number of samples handed to the output. A throw
 * from afterBlock leaves the loop after that block has been passed on.
 */
#include "OfflineRender.h"

#include <algorithm>
#include <cmath>

namespace zt::render
{

namespace
{
// Counts how long the output has stayed below the quiet level since the played part ended.
class QuietWatch
{
public:
    // Keeps a reference to the rule, so the QuietTail must outlive the watch.
    QuietWatch(const QuietTail& rule, std::int64_t playedSamples) : rule(rule), tailStart(playedSamples) {}

    // The length of the block to keep: all of it, or up to the sample that completes the
    // quiet stretch. Sets finished in the second case.
    int samplesToKeep(const juce::AudioBuffer<float>& block, std::int64_t blockStart)
    {
        const int length = block.getNumSamples();
        // Samples before tailStart are skipped, so rests within the music do not count. With
        // tailStart 1000, a block of 512 samples starting at 512 is scanned from index 488; later
        // blocks clamp to 0 and are scanned from their first sample.
        for (int i = static_cast<int>(std::clamp<std::int64_t>(tailStart - blockStart, 0, length)); i < length; ++i)
        {
            float peak = 0.0f;
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                peak = std::max(peak, std::abs(block.getSample(channel, i)));

            // The run carries over from block to block, and a single sample at or above the level
            // in one channel restarts it from zero.
            quietRun = peak < rule.level ? quietRun + 1 : 0;
            if (quietRun >= rule.quietSamples)
            {
                finished = true;
                return i + 1;
            }
        }
        return length;
    }

    bool finished = false;

private:
    const QuietTail& rule;
    std::int64_t tailStart;
    std::int64_t quietRun = 0;
};

std::int64_t renderLoop(juce::AudioProcessor& processor, RenderPlayHead& playHead, const EventList& events,
                        std::int64_t totalSamples, int blockSize, WavOutput& output, const BlockCallback& afterBlock,
                        QuietWatch* quietWatch)
{
    const int numChannels = std::max(1, processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midi;
    EventCursor cursor(events);

    std::int64_t done = 0;
    while (done < totalSamples)
    {
        const int length = static_cast<int>(std::min<std::int64_t>(blockSize, totalSamples - done));
        // The last block may be short: a view on the same channels, so nothing is reallocated.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), numChannels, length);
        block.clear();

        midi.clear();
        cursor.fillBlock(midi, done, length, done + length >= totalSamples);
        playHead.setBlockStart(done);
        processor.processBlock(block, midi);

        // kept is below length only when the watch has finished, and the loop then breaks, so done
        // stays in step with the blocks the processor has played.
        const int kept = quietWatch ? quietWatch->samplesToKeep(block, done) : length;
        output.write(block, kept);
        done += kept;
        afterBlock(done);
        if (quietWatch && quietWatch->finished)
            break;
    }
    return done;
}
} // namespace

std::int64_t renderLength(const EventList& events, double releaseSeconds, double sampleRate)
{
    return events.endSample + std::llround(releaseSeconds * sampleRate);
}

void renderBlocks(juce::AudioProcessor& processor, RenderPlayHead& playHead, const EventList& events,
                  std::int64_t totalSamples, int blockSize, WavOutput& output, const BlockCallback& afterBlock)
{
    renderLoop(processor, playHead, events, totalSamples, blockSize, output, afterBlock, nullptr);
}

QuietTailResult renderUntilQuiet(juce::AudioProcessor& processor, RenderPlayHead& playHead, const EventList& events,
                                 const QuietTail& tail, int blockSize, WavOutput& output,
                                 const BlockCallback& afterBlock)
{
    // Watching starts at endSample, so the block that completes the quiet run ends beyond it, and
    // note-offs placed at endSample have been sent before an early stop.
    QuietWatch watch(tail, events.endSample);
    const auto samples = renderLoop(processor, playHead, events, events.endSample + tail.longestSamples, blockSize,
                                    output, afterBlock, &watch);
    return { samples, watch.finished };
}

} // namespace zt::render
