#include "WavOutput.h"

#include "RenderError.h"

#include <algorithm>
#include <cstring>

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

// The framework's writer gives float files a bare 16-byte format chunk and no "fact" chunk,
// while every format but plain PCM should carry the size of a format extension (zero here)
// and the length in frames; readers such as sox warn about the file otherwise. The writer
// keeps a 52-byte padding chunk in front of the format chunk (room for a 64-bit size table),
// so the header is rewritten in place as format, fact, shorter padding: the same 84 bytes,
// and the samples stay where they are. A file beyond 4 GB is written as RF64, whose size
// table holds the length already: it is left alone. Returns false when the header is not
// laid out as expected (then nothing is changed).
bool completeFloatHeader(const juce::File& file, std::int64_t frames)
{
    constexpr int headerStart = 12, paddingSize = 52, formatSize = 16, rewrittenBytes = 84;
    constexpr int newFormatSize = formatSize + 2, factSize = 4;
    constexpr int newPaddingSize = rewrittenBytes - (8 + newFormatSize) - (8 + factSize) - 8;
    constexpr juce::uint16 ieeeFloatFormat = 3;

    juce::MemoryBlock header;
    {
        juce::FileInputStream input(file);
        if (!input.openedOk()
            || input.readIntoMemoryBlock(header, headerStart + rewrittenBytes) != headerStart + rewrittenBytes)
            return false;
    }
    const auto* bytes = static_cast<const char*>(header.getData());
    if (std::memcmp(bytes, "RF64", 4) == 0)
        return true;

    const auto chunkIs = [bytes](int offset, const char* name, int size)
    {
        return std::memcmp(bytes + offset, name, 4) == 0
               && juce::ByteOrder::littleEndianInt(bytes + offset + 4) == static_cast<juce::uint32>(size);
    };
    const int formatStart = headerStart + 8 + paddingSize;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || !chunkIs(headerStart, "JUNK", paddingSize)
        || !chunkIs(formatStart, "fmt ", formatSize)
        || juce::ByteOrder::littleEndianShort(bytes + formatStart + 8) != ieeeFloatFormat || frames > 0xffffffffLL)
        return false;

    juce::MemoryOutputStream rewritten;
    rewritten.write("fmt ", 4);
    rewritten.writeInt(newFormatSize);
    rewritten.write(bytes + formatStart + 8, formatSize);
    rewritten.writeShort(0); // no format extension
    rewritten.write("fact", 4);
    rewritten.writeInt(factSize);
    rewritten.writeInt(static_cast<int>(static_cast<juce::uint32>(frames)));
    rewritten.write("JUNK", 4);
    rewritten.writeInt(newPaddingSize);
    rewritten.writeRepeatedByte(0, static_cast<size_t>(newPaddingSize));
    if (rewritten.getDataSize() != static_cast<size_t>(rewrittenBytes))
        return false;

    juce::FileOutputStream output(file);
    if (!output.openedOk() || !output.setPosition(headerStart)
        || !output.write(rewritten.getData(), rewritten.getDataSize()))
        return false;
    output.flush();
    return output.getStatus().wasOk();
}
} // namespace

WavOutput::WavOutput(const juce::File& targetFile, double sampleRate, int numChannels, bool floatSamples)
    : target(targetFile)
{
    if (target.isDirectory())
        throw RenderError("cannot write output " + quoted(target) + ": it is a folder");
    if (!target.getParentDirectory().isDirectory())
        throw RenderError("cannot write output " + quoted(target) + ": folder " + quoted(target.getParentDirectory())
                          + " does not exist");

    temporary = std::make_unique<juce::TemporaryFile>(target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream>(temporary->getFile());
    if (!stream->openedOk())
        throw RenderError("cannot write output " + quoted(target) + ": "
                          + stream->getStatus().getErrorMessage().toStdString());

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
    if (!writer->writeFromAudioSampleBuffer(buffer, 0, numSamples))
        throw RenderError("writing " + quoted(target) + " failed (disk full?)");
    samplesWritten += numSamples;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        largest = std::max(largest, buffer.getMagnitude(ch, 0, numSamples));
}

void WavOutput::commit()
{
    const bool floatSamples = writer->isFloatingPoint();
    writer.reset(); // writes the final header and closes the file
    if (floatSamples && !completeFloatHeader(temporary->getFile(), samplesWritten))
        throw RenderError("writing " + quoted(target) + " failed: the float header could not be completed");

    // Read the header back: a file the disk could not fully take must not pass as finished.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(temporary->getFile()), true));
    if (reader == nullptr || reader->lengthInSamples != samplesWritten)
        throw RenderError("writing " + quoted(target) + " failed: the finished file is incomplete");
    reader.reset();

    if (!temporary->overwriteTargetFileWithTemporary())
        throw RenderError("cannot write output " + quoted(target) + ": renaming the finished file failed");
}

} // namespace zt::render
