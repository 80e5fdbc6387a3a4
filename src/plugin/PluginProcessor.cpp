#include "PluginProcessor.h"

#include "presets/ProgramSelection.h"
#include "state/PluginState.h"
#include "ui/PluginEditor.h"
#include "ui/SoundLibrary.h"

#include <cmath>
#include <stdexcept>

ZTProcessor::ZTProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "ZO3100", createLayout()),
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

ZTProcessor::~ZTProcessor()
{
    // The sound library remembers a current sound name per processor: a processor made later at
    // this address must start without one.
    ztpresets::forgetCurrentName(*this);
}

float ZTProcessor::v(const std::string& id) const
{
    return rawParams.at(id)->load(std::memory_order_relaxed);
}

int ZTProcessor::vi(const std::string& id) const
{
    return (int) std::lround(v(id));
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
    auto& s = engine.settings;

    s.wave = vi("wave");
    s.pw = v("pw");
    s.octave = vi("oct") - 1;
    s.tune = v("tune");
    s.dividerOffset = 1 - vi("grain");
    s.drift = v("drift");
    s.fc = v("fc");
    s.peak = v("peak");
    s.egInt = v("egInt");
    s.fbal = v("fbal");
    s.kbal = v("kbal");
    s.atk = v("atk");
    s.dec = v("dec");
    s.sus = v("sus");
    s.rel = v("rel");
    s.r1f = v("r1f");
    s.r1l = v("r1l");
    s.r2f = v("r2f");
    s.r2l = v("r2l");
    s.r3f = v("r3f");
    s.r3l = v("r3l");
    s.amD = v("amD");
    s.amSrc = vi("amSrc");
    s.ensOn = isOn("ensOn");
    s.ensI = v("ensI");
    s.ensS = v("ensS");
    s.ensSt = isOn("ensSt");
    s.vca1 = v("vca1");
    s.vol = v("vol");
    s.mg1f = v("mg1f");
    s.mg2f = v("mg2f");
    s.mg2d = v("mg2d");
    s.shf = v("shf");
    s.shSrc = vi("shSrc");
    s.gegD = v("gegD");
    s.gegA = v("gegA");
    s.gegR = v("gegR");
    s.gegAuto = isOn("gegAuto");
    s.pm1s = vi("pm1s");
    s.pm2s = vi("pm2s");
    s.pwms = vi("pwms");
    s.cm1s = vi("cm1s");
    s.cm2s = vi("cm2s");
    s.rm1s = vi("rm1s");
    s.rm2s = vi("rm2s");
    s.v1s = vi("v1s");
    s.pm1a = v("pm1a");
    s.pm2a = v("pm2a");
    s.pwma = v("pwma");
    s.cm1a = v("cm1a");
    s.cm2a = v("cm2a");
    s.rm1a = v("rm1a");
    s.rm2a = v("rm2a");
    s.v1a = v("v1a");
    s.revMix = v("revMix");
    s.revSize = v("revSize");
    s.wheel = v("wheel");
    s.warm = v("warm");
    for (int pc = 0; pc < 12; ++pc)
        s.temper[(size_t) pc] = v("t" + std::to_string(pc));

    applyHold();
}

void ZTProcessor::applyHold()
{
    // The panel's hold switch wins; otherwise the pedal holds, and letting go releases every
    // key that is no longer pressed.
    auto& s = engine.settings;
    if (isOn("hold"))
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
    zt::ArpSettings settings;
    settings.on = isOn("arpOn");
    settings.latch = isOn("arpLatch");
    settings.mode = vi("arpMode");
    settings.rate = vi("arpRate");
    settings.octaves = vi("arpOct");
    settings.gate = v("arpGate");
    settings.swing = v("arpSwing");
    settings.bpm = v("arpBpm");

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
    zt::FxSettings fx;
    fx.eqOn = isOn("fxEqOn");
    fx.eqBass = v("fxEqBass");
    fx.eqTreb = v("fxEqTreb");
    fx.eqLmG = v("fxEqLmG");
    fx.eqLmF = v("fxEqLmF");
    fx.eqHmG = v("fxEqHmG");
    fx.eqHmF = v("fxEqHmF");
    fx.cmpOn = isOn("fxCmpOn");
    fx.cmpAmt = v("fxCmpAmt");
    fx.cmpOut = v("fxCmpOut");
    fx.cmpMix = v("fxCmpMix");
    fx.dlyOn = isOn("fxDlyOn");
    fx.dlyRegen = v("fxDlyRegen");
    fx.dlyFreq = v("fxDlyFreq");
    fx.dlyReso = v("fxDlyReso");
    fx.dlyFlut = v("fxDlyFlut");
    fx.dlyMix = v("fxDlyMix");
    fx.dlySync = isOn("fxDlySync");
    fx.dlyRate = vi("fxDlyRate");
    fx.dlyTime = v("fxDlyTime");
    fx.arpBpm = v("arpBpm");
    fx.hostBpm = host.hasTempo ? host.bpm : 0.0;
    fx.revOn = isOn("fxRevOn");
    fx.revRepl = v("fxRevRepl");
    fx.revBright = v("fxRevBright");
    fx.revDet = v("fxRevDet");
    fx.revBig = v("fxRevBig");
    fx.revMix = v("fxRevMix");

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
        reportValuesToLv2Host();
        hostRefresh.parametersRewritten();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZTProcessor();
}
