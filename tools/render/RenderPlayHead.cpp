/*
 * Derives a transport position from the block's first sample: samples become seconds, then beats,
 * then bars.
 */
#include "RenderPlayHead.h"

#include <cmath>

namespace zt::render
{

namespace
{
constexpr int beatsPerBar = 4;
} // namespace

// Playing without a tempo falls back to 120 BPM, so getPosition can dereference bpm whenever
// playing is true.
RenderPlayHead::RenderPlayHead(double rate, std::optional<double> tempo, bool isPlaying)
    : sampleRate(rate), bpm(isPlaying && !tempo ? std::optional<double>(tempoWhenPlayingWithoutBpm) : tempo),
      playing(isPlaying)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    PositionInfo info;
    if (bpm)
        info.setBpm(*bpm);

    info.setIsPlaying(playing);
    if (playing)
    {
        const double seconds = static_cast<double>(blockStart) / sampleRate;
        const double beats = seconds * *bpm / 60.0;
        info.setTimeInSamples(blockStart);
        info.setTimeInSeconds(seconds);
        info.setPpqPosition(beats);
        info.setTimeSignature(TimeSignature { beatsPerBar, 4 });
        // At 48000 Hz and 120 BPM, sample 144000 is 3 s or beat 6: the bar began at beat 4 and the
        // count is 1.
        info.setPpqPositionOfLastBarStart(std::floor(beats / beatsPerBar) * beatsPerBar);
        info.setBarCount(static_cast<juce::int64>(std::floor(beats / beatsPerBar)));
    }
    return info;
}

} // namespace zt::render
