#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace zt::render
{

// A WAV file that appears under its name only when it is complete. Samples go to a hidden
// temporary file in the target's folder; commit() closes it, checks that it holds every sample
// written, and renames it over the target. If commit() is never reached (bad input found late,
// a write error, an interrupted run ending in an exception), the temporary file is removed and
// any earlier file of that name is left untouched.
class WavOutput
{
public:
    // Opens the temporary file. Throws RenderError when the target is a folder, its folder does
    // not exist, or the folder cannot be written.
    WavOutput(const juce::File& target, double sampleRate, int numChannels, bool floatSamples);
    ~WavOutput();

    // Appends the first numSamples samples of every channel; throws RenderError on a write error.
    void write(const juce::AudioBuffer<float>& buffer, int numSamples);

    void commit();

    // The largest magnitude written so far; above 1 a PCM file has cut those samples.
    float peak() const { return largest; }
    bool clipped() const { return !writer->isFloatingPoint() && largest > 1.0f; }

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::int64_t samplesWritten = 0;
    float largest = 0.0f;
};

} // namespace zt::render
