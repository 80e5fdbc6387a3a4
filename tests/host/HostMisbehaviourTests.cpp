// Hosts that misbehave, through the built VST3 and LV2: instances opened and closed over and over
// (the sanitizer build's LeakSanitizer reports anything they leave behind), sample rate and block
// size changed between runs, blocks before prepareToPlay and blocks longer than announced. And a
// host must hear what the instrument renders when it is driven directly.
#include "HostSupport.h"
#include "host/ReferenceSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace
{

using zohost::Format;
using zohost::formatName;

struct BlockResult
{
    bool finite = true;
    float peak = 0.0f;
};

// Plays a chord for `blocks` blocks of `blockSize` samples.
BlockResult playChord(juce::AudioPluginInstance& plugin, int blockSize, int blocks)
{
    BlockResult result;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
            for (int note : { 48, 52, 55 })
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), blockSize / 3);
        buffer.clear();
        plugin.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = buffer.getSample(ch, i);
                result.finite = result.finite && std::isfinite(x);
                result.peak = std::max(result.peak, std::abs(x));
            }
    }
    return result;
}

// Runs `action` with the process's standard error going to a file, and returns what it wrote.
juce::String captureStandardError(const std::function<void()>& action)
{
    const auto file = juce::File::createTempFile(".log");
    std::cerr.flush();
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int target = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(target, 2);
    ::close(target);
    action();
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const auto text = file.loadFileAsString();
    file.deleteFile();
    return text;
}

class MisbehavingHost : public testing::TestWithParam<Format>
{
protected:
    // A fresh instance, as a host makes one (the rate and block size come with prepareToPlay).
    std::unique_ptr<juce::AudioPluginInstance> open() const
    {
        auto plugin = zohost::load(GetParam());
        EXPECT_NE(plugin, nullptr) << "no " << formatName(GetParam()) << " plug-in found";
        return plugin;
    }
};

TEST_P(MisbehavingHost, OpensAndClosesOverAndOver)
{
    for (int round = 0; round < 12; ++round)
    {
        auto plugin = open();
        ASSERT_NE(plugin, nullptr);
        if (round % 3 == 0)
            continue; // closed without ever being prepared
        plugin->setPlayConfigDetails(0, 2, 48000.0, 512);
        plugin->prepareToPlay(48000.0, 512);
        const auto result = playChord(*plugin, 512, 4);
        EXPECT_TRUE(result.finite);
        if (round % 3 == 1)
            plugin->releaseResources(); // the other rounds are closed while prepared
    }
}

TEST_P(MisbehavingHost, SampleRateAndBlockSizeChangeBetweenRuns)
{
    auto plugin = open();
    ASSERT_NE(plugin, nullptr);
    struct Run
    {
        double sampleRate;
        int blockSize;
    };
    for (const auto run : { Run { 44100.0, 512 }, Run { 192000.0, 4096 }, Run { 22050.0, 1 }, Run { 96000.0, 33 },
                            Run { 48000.0, 2048 }, Run { 44100.0, 64 } })
    {
        plugin->releaseResources();
        plugin->setPlayConfigDetails(0, 2, run.sampleRate, run.blockSize);
        plugin->prepareToPlay(run.sampleRate, run.blockSize);
        const int blocks = juce::jmax(4, (int) (0.25 * run.sampleRate) / run.blockSize);
        const auto result = playChord(*plugin, run.blockSize, blocks);
        EXPECT_TRUE(result.finite) << run.sampleRate << " Hz, " << run.blockSize;
        EXPECT_GT(result.peak, 1.0e-3f) << run.sampleRate << " Hz, " << run.blockSize;
    }
}

TEST_P(MisbehavingHost, BlocksBeforePrepareToPlayNeverBreakIt)
{
    // Never prepared by this host: the instance plays or stays silent, but stays sound, and
    // plays normally once it is prepared after all.
    auto plugin = open();
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(playChord(*plugin, 256, 8).finite);
    plugin->setPlayConfigDetails(0, 2, 48000.0, 256);
    plugin->prepareToPlay(48000.0, 256);
    const auto prepared = playChord(*plugin, 256, 8);
    EXPECT_TRUE(prepared.finite);
    EXPECT_GT(prepared.peak, 1.0e-3f);
}

// Only through LV2: the framework's VST3 wrapper maps the host's buffers onto scratch buffers of
// its own, sized by the announced maximum, before the instrument is called, so a VST3 host that
// exceeds maxSamplesPerBlock breaks the format's contract where no plug-in code can catch it.
// The processor's own handling of long blocks is tested directly (tests/plugin/HostContractTests.cpp).
TEST(MisbehavingLv2Host, BlocksLongerThanAnnouncedNeverBreakIt)
{
    auto plugin = zohost::load(Format::LV2);
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(0, 2, 48000.0, 256);
    plugin->prepareToPlay(48000.0, 256);
    // The framework's LV2 wrapper notices the host's mistake with an assertion of its own, then
    // carries on with a buffer of the right size. That assertion is the expected answer to this
    // host; any other output, and any other assertion, is passed on to fail the test as usual.
    BlockResult longer;
    const auto output =
        captureStandardError([&] { longer = playChord(*plugin, 4096, 6); }); // 16 times the announced size
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.isNotEmpty() && !(line.contains("JUCE Assertion failure") && line.contains("juce_LV2_Client.cpp")))
            std::cerr << line << std::endl;
    EXPECT_TRUE(longer.finite);
    const auto afterwards = playChord(*plugin, 256, 8);
    EXPECT_TRUE(afterwards.finite);
    EXPECT_GT(afterwards.peak, 1.0e-3f);
}

// The hosted render of the reference phrase equals the instrument's own, driven directly by
// zo_direct_render, sample for sample. The wrapper may prepare the instrument more than once
// (each time drawing new oscillator phases), so the direct render is made for each count of
// prepares up to a few, and one of them must match exactly.
TEST_P(MisbehavingHost, RendersTheSameAudioAsTheInstrumentDrivenDirectly)
{
    auto plugin = open();
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(0, 2, zotest::sessionSampleRate, zotest::sessionBlockSize);
    plugin->prepareToPlay(zotest::sessionSampleRate, zotest::sessionBlockSize);
    ASSERT_TRUE(zotest::applySessionSettings(*plugin));
    const auto hosted = zotest::playSession(*plugin);
    ASSERT_GT(hosted.getMagnitude(0, hosted.getNumSamples()), 1.0e-3f);

    const auto scratch = juce::File::createTempFile(".raw");
    float closest = 1.0e9f;
    for (int prepares = 1; prepares <= 6; ++prepares)
    {
        juce::ChildProcess direct;
        ASSERT_TRUE(
            direct.start(juce::StringArray { ZO_DIRECT_RENDER, scratch.getFullPathName(), juce::String(prepares) }));
        ASSERT_TRUE(direct.waitForProcessToFinish(60000));
        ASSERT_EQ(direct.getExitCode(), 0u);
        juce::MemoryBlock raw;
        ASSERT_TRUE(scratch.loadFileAsData(raw));
        ASSERT_EQ(raw.getSize(), sizeof(float) * 2 * (size_t) hosted.getNumSamples());
        const auto* samples = static_cast<const float*>(raw.getData());
        float difference = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hosted.getNumSamples(); ++i)
                difference =
                    std::max(difference, std::abs(hosted.getSample(ch, i) - samples[ch * hosted.getNumSamples() + i]));
        closest = std::min(closest, difference);
        if (difference == 0.0f)
            break;
    }
    scratch.deleteFile();
    EXPECT_EQ(closest, 0.0f) << "largest difference of the closest direct render";
}

INSTANTIATE_TEST_SUITE_P(Formats, MisbehavingHost, testing::Values(Format::VST3, Format::LV2),
                         [](const auto& info) { return formatName(info.param); });

} // namespace
