#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zt::render::testing
{

// A fresh empty folder for one test's files, removed with everything in it afterwards.
class TemporaryFolder
{
public:
    // A unique name, not just an unused one: CTest runs many test processes at once, and two of
    // them must never pick (and later delete) the same folder.
    TemporaryFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("zo3100-render-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File file(const char* name) const { return folder.getChildFile(name); }
    std::string path(const char* name) const { return file(name).getFullPathName().toStdString(); }

    // Every file in the folder, hidden ones included: a leftover temporary file shows up here.
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
            names.add(entry.getFile().getFileName());
        names.sort(false);
        return names;
    }

    juce::File folder;
};

// What a WAV file's header says, read through the framework's own reader.
struct WavFacts
{
    bool readable = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    std::int64_t lengthInSamples = 0;
};

inline WavFacts readWavFacts(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return {};
    return { true,
             reader->sampleRate,
             static_cast<int>(reader->numChannels),
             static_cast<int>(reader->bitsPerSample),
             reader->usesFloatingPointData,
             reader->lengthInSamples };
}

// Counts the lines of a message: the renderer complains in exactly one.
inline int lineCount(const std::string& text)
{
    int lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

} // namespace zt::render::testing
