#include "PluginProcessor.h"

#include "presets/ProgramSelection.h"
#include "state/PluginState.h"
#include "ui/PluginEditor.h"

#include <cmath>
#include <stdexcept>

ZTProcessor::ZTProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "ZO3100", createLayout()),
      blockParams(apvts),
      effects(std::make_unique<zt::EffectChain>())
{
    for (auto* param : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param))
        {
            const auto id = ranged->getParameterID();
            rawParams[id.toStdString()] = apvts.getRawParameterValue(id);
            learnableParams.push_back(ranged);
        }
    }
    currentProgram = zt::neutralProgram();
    // The controller table starts empty; the assignments the user chose to keep come next.
    loadDefaultMappings();
}

ZTProcessor::~ZTProcessor() = default;

float ZTProcessor::v(const std::string& id) const
{
    return BlockParameters::value(rawParams.at(id));
}

int ZTProcessor::vi(const std::string& id) const
{
    return BlockParameters::rounded(rawParams.at(id));
}

int ZTProcessor::keyForNote(int midiNote) noexcept
{
    while (midiNote < 36)
        midiNote += 12;
    while (midiNote > 83)
        midiNote -= 12;
    return midiNote - 36;
}

void ZTProcessor::pullParams()
{
    blockParams.readEngine(engine.settings);
    applyHold();
}

void ZTProcessor::applyHold()
{
    // The panel's hold switch wins; otherwise the pedal holds, and letting go releases every
    // key that is no longer pressed.
    auto& s = engine.settings;
    if (blockParams.holdOn())
    {
        s.hold = true;
        return;
    }
    const bool wasHeld = s.hold;
    s.hold = sustainPedal;
    if (wasHeld && !s.hold)
        engine.releaseUnheldKeys();
}

juce::AudioProcessorEditor* ZTProcessor::createEditor()
{
    return new ZTEditor(*this);
}

void ZTProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    pullParams();
    engine.prepare(sampleRate);
    arp.prepare(sampleRate);
    effects->prepare(sampleRate);
    monoScratch.assign((size_t) juce::jmax(1, maximumExpectedSamplesPerBlock), 0.0f);
    // The LV2 wrapper prepares once, as the instance is made: the host's first values.
    reportValuesToLv2Host();
}

bool ZTProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void ZTProcessor::runArpeggiator(juce::MidiBuffer& midi, int numSamples)
{
    const zt::ArpSettings settings = blockParams.arpSettings();
    if (settings.on)
        arp.process(midi, numSamples, settings, host.hasTempo, host.isPlaying, host.bpm, host.hasBeat, host.beat);
    else
        arp.turnOff(midi);

    arpTempoShown.store((float) arp.bpm);
    arpSyncShown.store(arp.synced && settings.on);
}

ZTProcessor::HostFacts ZTProcessor::readHostFacts() const
{
    HostFacts facts;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
            {
                facts.hasTempo = true;
                facts.bpm = *bpm;
            }
            facts.isPlaying = position->getIsPlaying();
            if (const auto ppq = position->getPpqPosition())
            {
                facts.hasBeat = true;
                facts.beat = *ppq;
            }
        }
    }
    return facts;
}

void ZTProcessor::runEffects(float* left, float* right, int numSamples)
{
    zt::FxSettings fx = blockParams.fxSettings();
    fx.hostBpm = host.hasTempo ? host.bpm : 0.0;

    effects->process(left, right, numSamples, fx);
    fxDelaySeconds.exchange((float) effects->delaySeconds());
}

void ZTProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    keyboardState.processNextMidiBuffer(midiMessages, 0, numSamples, true);
    pullParams();
    host = readHostFacts();
    runArpeggiator(midiMessages, numSamples);

    if (allNotesOffRequest.exchange(false))
        engine.releaseAll();

    if (buffer.getNumChannels() < 1)
        return;
    float* left = buffer.getWritePointer(0);
    float* right = nullptr;
    if (buffer.getNumChannels() >= 2)
    {
        right = buffer.getWritePointer(1);
    }
    else
    {
        if (monoScratch.size() < (size_t) numSamples)
            monoScratch.resize((size_t) numSamples); // only if the host exceeds its announced block size
        std::fill(monoScratch.begin(), monoScratch.begin() + numSamples, 0.0f);
        right = monoScratch.data();
    }

    int rendered = 0;
    for (const auto metadata : midiMessages)
    {
        const int position = juce::jlimit(0, numSamples, metadata.samplePosition);
        if (position > rendered)
        {
            engine.render(left + rendered, right + rendered, position - rendered);
            rendered = position;
        }
        handleMidiEvent(metadata.getMessage());
    }
    if (rendered < numSamples)
        engine.render(left + rendered, right + rendered, numSamples - rendered);

    runEffects(left, right, numSamples);

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, numSamples);
}

void ZTProcessor::handleMidiEvent(const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        noteOn(message.getNoteNumber());
    }
    else if (message.isNoteOff())
    {
        noteOff(message.getNoteNumber());
    }
    else if (message.isController())
    {
        const int controller = message.getControllerNumber();
        const int value = message.getControllerValue();
        // Controllers 0..119 first complete a pending learn and drive their mapped parameter;
        // a mapped controller no longer acts as mod wheel or sustain.
        if (controller <= 119 && controllerTable.handleController(message.getChannel() - 1, controller, value))
            return;
        if (controller == 1)
            engine.settings.modWheel = (float) value / 127.0f;
        else if (controller == 64)
            sustain(value >= 64);
        else if (controller == 120 || controller == 123)
            engine.releaseAll();
    }
    else if (message.isPitchWheel())
    {
        engine.settings.pitchBend = (float) (message.getPitchWheelValue() - 8192) / 8192.0f * 2.0f;
    }
}

void ZTProcessor::noteOn(int midiNote)
{
    engine.keyOn(keyForNote(midiNote));
}

void ZTProcessor::noteOff(int midiNote)
{
    engine.keyOff(keyForNote(midiNote));
}

void ZTProcessor::sustain(bool down)
{
    sustainPedal = down;
    applyHold();
}

void ZTProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    zt::writePluginState(apvts, currentProgram, controllerTable, destData);
}

void ZTProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (zt::readPluginState(data, sizeInBytes, apvts, currentProgram, controllerTable))
    {
        ++soundEpoch;
        reportValuesToLv2Host();
        hostRefresh.parametersRewritten();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZTProcessor();
}
