#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

namespace zt::render
{

// The host's transport as the renderer reports it to the processor. Given a tempo it reports
// that tempo; when playing it reports a 4/4 transport whose beat position starts at 0 with the
// first rendered sample and advances with the rendered samples. When stopped it reports no
// position at all, as a host with its transport stopped at the start would.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    static constexpr double tempoWhenPlayingWithoutBpm = 120.0;

    RenderPlayHead(double sampleRate, std::optional<double> bpm, bool playing);

    // The renderer calls this before each block with the block's first sample.
    void setBlockStart(std::int64_t sample) noexcept { blockStart = sample; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate;
    std::optional<double> bpm;
    bool playing;
    std::int64_t blockStart = 0;
};

} // namespace zt::render
