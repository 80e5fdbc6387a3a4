// A long randomised session of the whole processor, as the worst host and player would give it:
// every kind of MIDI on every channel, parameters automated (extremes included), blocks of any
// length up to the announced largest (empty ones too), sample rates from 22050 to 192000 Hz with
// prepareToPlay between stretches, mono and stereo, a transport that jumps, stops and starts.
// Seeded and reproducible, and the same work on any machine: a fixed number of stretches of 400
// blocks per seed.
//   ZO_SOAK_SEED=<n>       the seed (printed at the start; default fixed)
//   ZO_SOAK_STRETCHES=<n>  stretches to play (default 20; CI plays 100 for each of five seeds)
#include "engine/Engine.h"
#include "fx/EffectChain.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace
{

double environmentNumber(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::atof(text) : fallback;
}

// A transport under the test's control; `present` false plays a host without position.
struct SoakPlayHead : juce::AudioPlayHead
{
    bool present = true, playing = false, hasTempo = true;
    double bpm = 120.0, beat = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!present)
            return {};
        PositionInfo info;
        info.setIsPlaying(playing);
        if (hasTempo)
            info.setBpm(bpm);
        info.setPpqPosition(beat);
        return info;
    }
};

double peakOf(const std::vector<float>& left, const std::vector<float>& right)
{
    double peak = 0.0;
    for (const auto* channel : { &left, &right })
        for (float x : *channel)
            peak = std::max(peak, (double) std::abs(x));
    return peak;
}

// The equaliser's largest gain on the loudest static sound: all 48 keys held, all four bands at
// +12 dB, at each of the soak's rates. Measured at a low level, where the stage is linear, so
// that it is the gain the settings ask for, whatever the stage does with hot input.
double equaliserLargestGain(const std::vector<double>& rates)
{
    double largest = 1.0;
    for (double rate : rates)
    {
        zt::Engine engine;
        engine.settings.vol = 1.0f;
        engine.prepare(rate);
        for (int key = 0; key < zt::Engine::numKeys; ++key)
            engine.keyOn(key);
        const int n = (int) rate; // one second
        std::vector<float> left((size_t) n), right((size_t) n);
        for (int done = 0; done < n; done += 512)
            engine.render(left.data() + done, right.data() + done, std::min(512, n - done));
        for (auto* channel : { &left, &right })
            for (float& x : *channel)
                x *= 0.001f;
        const double before = peakOf(left, right);

        zt::FxSettings fx;
        fx.eqOn = true;
        fx.eqBass = fx.eqTreb = fx.eqLmG = fx.eqHmG = 12.0f;
        auto chain = std::make_unique<zt::EffectChain>();
        chain->prepare(rate);
        for (int done = 0; done < n; done += 512)
            chain->process(left.data() + done, right.data() + done, std::min(512, n - done), fx);
        largest = std::max(largest, peakOf(left, right) / before);
    }
    return largest;
}

// Largest output any static setting can make: the engine ends in a soft clip (|x| <= 1); the
// equaliser adds at most its largest gain on all 48 keys; the compressor at full amount drives by
// +14 dB, divides by (drive - 1) / 1.5 + 1 and adds up to +12 dB; the delay and the reverb each at
// most double what reaches them (full dry plus full wet). 1 dB on top for rounding.
double loudestPossible(const std::vector<double>& rates)
{
    const double compressorDrive = std::pow(10.0, 14.0 / 20.0);
    const double compressorGain = compressorDrive / ((compressorDrive - 1.0) / 1.5 + 1.0) * std::pow(10.0, 12.0 / 20.0);
    return 1.0 * equaliserLargestGain(rates) * compressorGain * 2.0 * 2.0 * std::pow(10.0, 1.0 / 20.0);
}

const std::vector<double> soakRates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

class Soak
{
public:
    explicit Soak(std::uint32_t seed) : random((juce::int64) seed) { proc.setPlayHead(&playHead); }

    // One stretch: a fresh rate, bus layout and largest block, then 400 random blocks, then
    // release-all and a check that no key is left sounding.
    void run()
    {
        sampleRate = soakRates[(size_t) random.nextInt((int) soakRates.size())];
        channels = random.nextBool() ? 2 : 1;
        maxBlock = 1 + random.nextInt(4096);
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        proc.releaseResources();
        ASSERT_TRUE(proc.setBusesLayout(layout));
        proc.prepareToPlay(sampleRate, maxBlock);

        for (int b = 0; b < blocksPerStretch && !::testing::Test::HasFatalFailure(); ++b)
        {
            between(b);
            fillMidi();
            renderBlock(randomBlockSize());
        }
        releaseEverything();
        ++runs;
    }

    // Loud input, then a long stretch of silence: the cost of the first and of the last seconds.
    void silenceAfterLoudInput(double& firstSeconds, double& lastSeconds)
    {
        proc.releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(juce::AudioChannelSet::stereo());
        ASSERT_TRUE(proc.setBusesLayout(layout));
        sampleRate = 48000.0;
        channels = 2;
        maxBlock = 512;
        proc.prepareToPlay(sampleRate, maxBlock);
        for (auto* p : proc.getParameters())
            p->setValueNotifyingHost(p->getDefaultValue());
        for (const char* id : { "fxEqOn", "fxCmpOn", "fxDlyOn", "fxRevOn", "ensOn" })
            proc.apvts.getParameter(id)->setValueNotifyingHost(1.0f);
        for (int note = 36; note < 84; ++note)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 127), 0);
        for (int b = 0; b < 200; ++b)
            renderBlock(512);
        midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);

        const int blocksPerStretch = (int) (2.0 * sampleRate / 512);
        auto stretch = [&]
        {
            const auto start = std::chrono::steady_clock::now();
            for (int b = 0; b < blocksPerStretch; ++b)
                renderBlock(512);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        firstSeconds = stretch();
        for (int b = 0; b < 30 * blocksPerStretch; ++b) // a minute of silence
            renderBlock(512);
        peakOfLastBlocks = 0.0;
        lastSeconds = stretch();
        // With the default settings every stage's tail has died away: nothing rings by itself.
        EXPECT_LT(peakOfLastBlocks, 1.0e-3) << "still sounding after a minute of silence";
    }

    double peak = 0.0;
    long long samples = 0;
    int runs = 0;

private:
    int randomBlockSize()
    {
        switch (random.nextInt(6))
        {
            case 0: return 0;
            case 1: return juce::jmin(maxBlock, 1 + random.nextInt(16));
            case 2: return maxBlock;
            default: return 1 + random.nextInt(maxBlock);
        }
    }

    // What a host and an editor do between blocks: automation (three parameters in one block of
    // eight, 30 % of them to an end of their range), transport moves, programs, learn.
    void between(int block)
    {
        auto& params = proc.getParameters();
        if (block % 8 == 0)
            for (int i = 0; i < 3; ++i)
            {
                auto* p = params[random.nextInt(params.size())];
                const int kind = random.nextInt(20);
                p->setValueNotifyingHost(kind < 3 ? 0.0f : kind < 6 ? 1.0f : random.nextFloat());
            }
        if (random.nextInt(20) == 0)
        {
            playHead.present = random.nextInt(8) != 0;
            playHead.playing = random.nextBool();
            playHead.hasTempo = random.nextInt(6) != 0;
            playHead.bpm = 20.0 + random.nextDouble() * 980.0;
            playHead.beat = (random.nextDouble() - 0.2) * 2000.0; // jumps, backwards too
        }
        if (random.nextInt(100) == 0)
            proc.setCurrentProgram(random.nextInt(proc.getNumPrograms()));
        if (random.nextInt(60) == 0)
            proc.armLearn(random.nextInt((int) proc.learnableParams.size()));
        if (random.nextInt(200) == 0)
            proc.startSequence(zt::ControllerTable::quickMapKnobs());
        if (random.nextInt(150) == 0)
            proc.clearMappings();
        if (random.nextInt(150) == 0)
            proc.applyGeneralMidiMap();
        if (random.nextInt(80) == 0)
            proc.allNotesOffRequest.store(true);
    }

    // 0 to 3 events, on any channel, some placed outside the block.
    void fillMidi()
    {
        for (int i = random.nextInt(4); --i >= 0;)
        {
            const int channel = 1 + random.nextInt(16);
            const int position = random.nextInt(maxBlock + 64) - 32;
            switch (random.nextInt(9))
            {
                case 0:
                case 1:
                    midi.addEvent(
                        juce::MidiMessage::noteOn(channel, random.nextInt(128), (juce::uint8)(1 + random.nextInt(127))),
                        position);
                    break;
                case 2:
                    midi.addEvent(juce::MidiMessage::noteOn(channel, random.nextInt(128), (juce::uint8) 0), position);
                    break;
                case 3: midi.addEvent(juce::MidiMessage::noteOff(channel, random.nextInt(128)), position); break;
                case 4:
                {
                    static const int controllers[] = { 0, 1, 7, 11, 32, 64, 74, 120, 123 };
                    const int controller = controllers[random.nextInt(juce::numElementsInArray(controllers))];
                    midi.addEvent(juce::MidiMessage::controllerEvent(channel, controller, random.nextInt(128)),
                                  position);
                    break;
                }
                case 5: midi.addEvent(juce::MidiMessage::pitchWheel(channel, random.nextInt(16384)), position); break;
                case 6: midi.addEvent(juce::MidiMessage::programChange(channel, random.nextInt(128)), position); break;
                case 7:
                    midi.addEvent(juce::MidiMessage::channelPressureChange(channel, random.nextInt(128)), position);
                    break;
                default:
                {
                    juce::uint8 data[16];
                    const int size = 1 + random.nextInt(16);
                    for (int k = 0; k < size; ++k)
                        data[k] = (juce::uint8) random.nextInt(128);
                    midi.addEvent(juce::MidiMessage::createSysExMessage(data, size), position);
                }
            }
        }
    }

    void renderBlock(int numSamples)
    {
        buffer.setSize(channels, numSamples, false, false, true);
        buffer.clear();
        proc.processBlock(buffer, midi);
        midi.clear();
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* data = buffer.getReadPointer(ch);
            for (int i = 0; i < numSamples; ++i)
            {
                if (!std::isfinite(data[i]))
                    FAIL() << "non-finite sample " << data[i] << " at run " << runs << ", rate " << sampleRate;
                peak = std::max(peak, (double) std::abs(data[i]));
                peakOfLastBlocks = std::max(peakOfLastBlocks, (double) std::abs(data[i]));
            }
        }
        samples += numSamples;
        if (playHead.playing)
            playHead.beat += numSamples / sampleRate * playHead.bpm / 60.0;
    }

    // Switches off whatever may keep keys down on purpose (arpeggio, hold, pedal), then sends
    // release-all: afterwards no key may be gated or still attacking / sustaining.
    void releaseEverything()
    {
        proc.apvts.getParameter("arpOn")->setValueNotifyingHost(0.0f);
        proc.apvts.getParameter("hold")->setValueNotifyingHost(0.0f);
        proc.clearMappings(); // a mapped controller 64 would not be the pedal
        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 64, 0), 0);
        midi.addEvent(juce::MidiMessage::allNotesOff(1), 1);
        renderBlock(64);
        renderBlock(64);
        for (int key = 0; key < zt::Engine::numKeys; ++key)
        {
            EXPECT_EQ(proc.engine.gate[(size_t) key], 0) << "key " << key << " stuck after run " << runs;
            EXPECT_TRUE(proc.engine.envStage[(size_t) key] == zt::Engine::envIdle
                        || proc.engine.envStage[(size_t) key] == zt::Engine::envRelease)
                << "key " << key << " still sounding after run " << runs;
        }
    }

    static constexpr int blocksPerStretch = 400;
    int maxBlock = 4096;
    double peakOfLastBlocks = 0.0;
    ZTProcessor proc;
    SoakPlayHead playHead;
    juce::Random random;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer;
    double sampleRate = 48000.0;
    int channels = 2;
};

TEST(Soak, RandomSessionStaysFiniteBoundedAndReleasable)
{
    const auto seed = (std::uint32_t) environmentNumber("ZO_SOAK_SEED", 3100);
    const int stretches = (int) environmentNumber("ZO_SOAK_STRETCHES", 20);
    const double bound = loudestPossible(soakRates);
    std::cout << "soak: seed " << seed << ", " << stretches << " stretches\n";

    Soak soak(seed);
    for (int i = 0; i < stretches && !HasFailure(); ++i)
        soak.run();

    double first = 0.0, last = 0.0;
    if (!HasFailure())
        soak.silenceAfterLoudInput(first, last);

    std::cout << "soak: " << soak.runs << " stretches, " << soak.samples << " samples, largest peak " << soak.peak
              << " (bound " << bound << ")\n"
              << "soak: 2 s of silence right after loud input took " << first * 1000.0 << " ms, after a minute "
              << last * 1000.0 << " ms\n";
    EXPECT_EQ(soak.runs, stretches);
    EXPECT_GT(soak.peak, 0.0) << "the session made sound";
    EXPECT_LE(soak.peak, bound);
}

} // namespace
