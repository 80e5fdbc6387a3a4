#include "WavOutput.h"

#include "RenderError.h"

namespace zt::render
{

namespace
{
    constexpr int pcmBits = 24;
    constexpr int floatBits = 32; // the WAV writer stores 32-bit samples as IEEE float

    std::string quoted(const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }
} // namespace

WavOutput::WavOutput(const juce::File& targetFile, double sampleRate, int numChannels, bool floatSamples)
    : target(targetFile)
{
    if (target.isDirectory())
        throw RenderError("cannot write output " + quoted(target) + ": it is a folder");
    if (! target.getParentDirectory().isDirectory())
        throw RenderError("cannot write output " + quoted(target) + ": folder " + quoted(target.getParentDirectory())
                          + " does not exist");

    temporary = std::make_unique<juce::TemporaryFile>(target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream>(temporary->getFile());
    if (! stream->openedOk())
        throw RenderError("cannot write output " + quoted(target) + ": " + stream->getStatus().getErrorMessage().toStdString());

    juce::WavAudioFormat wav;
    writer.reset(wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(numChannels),
                                     floatSamples ? floatBits : pcmBits, {}, 0));
    if (writer == nullptr)
        throw RenderError("cannot write output " + quoted(target) + ": no WAV writer for this format");
    stream.release(); // the writer owns the stream now
}

WavOutput::~WavOutput()
{
    // Close the stream before the temporary file is deleted.
    writer.reset();
    temporary.reset();
}

void WavOutput::write(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer(buffer, 0, numSamples))
        throw RenderError("writing " + quoted(target) + " failed (disk full?)");
    samplesWritten += numSamples;
}

void WavOutput::commit()
{
    writer.reset(); // writes the final header and closes the file

    // Read the header back: a file the disk could not fully take must not pass as finished.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(temporary->getFile()), true));
    if (reader == nullptr || reader->lengthInSamples != samplesWritten)
        throw RenderError("writing " + quoted(target) + " failed: the finished file is incomplete");
    reader.reset();

    if (! temporary->overwriteTargetFileWithTemporary())
        throw RenderError("cannot write output " + quoted(target) + ": renaming the finished file failed");
}

} // namespace zt::render
