#include "PluginProcessor.h"

#include "presets/ProgramSelection.h"
#include "state/PluginState.h"
#include "ui/PluginEditor.h"
#include "ui/SoundLibrary.h"

#include <cmath>
#include <stdexcept>

namespace
{
    const char* const temperamentIds[12] = { "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11" };

    template <typename Params, typename Map, typename Read>
    void resolveOnce(Params& params, const Map& byId, Read read)
    {
        params.resolving = &byId;
        read();
        params.resolving = nullptr;
    }
}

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
    holdSwitch = rawParams.at("hold");
    zt::EngineSettings unused;
    resolveOnce(engineParams, rawParams, [&] { readEngineSettings(engineParams, unused); });
    resolveOnce(arpParams, rawParams, [&] { readArpSettings(arpParams); });
    resolveOnce(fxParams, rawParams, [&] { readFxSettings(fxParams); });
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

void ZTProcessor::BlockParams::resolve(const char* id)
{
    slots.push_back(resolving->at(id));
    ids.push_back(id);
}

int ZTProcessor::keyForNote(int midiNote) noexcept
{
    while (midiNote < 36)
        midiNote += 12;
    while (midiNote > 83)
        midiNote -= 12;
    return midiNote - 36;
}

void ZTProcessor::readEngineSettings(BlockParams& p, zt::EngineSettings& s)
{
    s.wave = p.vi("wave");
    s.pw = p.v("pw");
    s.octave = p.vi("oct") - 1;
    s.tune = p.v("tune");
    s.dividerOffset = 1 - p.vi("grain");
    s.drift = p.v("drift");
    s.fc = p.v("fc");
    s.peak = p.v("peak");
    s.egInt = p.v("egInt");
    s.fbal = p.v("fbal");
    s.kbal = p.v("kbal");
    s.atk = p.v("atk");
    s.dec = p.v("dec");
    s.sus = p.v("sus");
    s.rel = p.v("rel");
    s.r1f = p.v("r1f");
    s.r1l = p.v("r1l");
    s.r2f = p.v("r2f");
    s.r2l = p.v("r2l");
    s.r3f = p.v("r3f");
    s.r3l = p.v("r3l");
    s.amD = p.v("amD");
    s.amSrc = p.vi("amSrc");
    s.ensOn = p.isOn("ensOn");
    s.ensI = p.v("ensI");
    s.ensS = p.v("ensS");
    s.ensSt = p.isOn("ensSt");
    s.vca1 = p.v("vca1");
    s.vol = p.v("vol");
    s.mg1f = p.v("mg1f");
    s.mg2f = p.v("mg2f");
    s.mg2d = p.v("mg2d");
    s.shf = p.v("shf");
    s.shSrc = p.vi("shSrc");
    s.gegD = p.v("gegD");
    s.gegA = p.v("gegA");
    s.gegR = p.v("gegR");
    s.gegAuto = p.isOn("gegAuto");
    s.pm1s = p.vi("pm1s");
    s.pm2s = p.vi("pm2s");
    s.pwms = p.vi("pwms");
    s.cm1s = p.vi("cm1s");
    s.cm2s = p.vi("cm2s");
    s.rm1s = p.vi("rm1s");
    s.rm2s = p.vi("rm2s");
    s.v1s = p.vi("v1s");
    s.pm1a = p.v("pm1a");
    s.pm2a = p.v("pm2a");
    s.pwma = p.v("pwma");
    s.cm1a = p.v("cm1a");
    s.cm2a = p.v("cm2a");
    s.rm1a = p.v("rm1a");
    s.rm2a = p.v("rm2a");
    s.v1a = p.v("v1a");
    s.revMix = p.v("revMix");
    s.revSize = p.v("revSize");
    s.wheel = p.v("wheel");
    s.warm = p.v("warm");
    for (int pc = 0; pc < 12; ++pc)
        s.temper[(size_t) pc] = p.v(temperamentIds[pc]);
}

void ZTProcessor::pullParams()
{
    readEngineSettings(engineParams, engine.settings);
    applyHold();
}

void ZTProcessor::applyHold()
{
    // The panel's hold switch wins; otherwise the pedal holds, and letting go releases every
    // key that is no longer pressed.
    auto& s = engine.settings;
    if (holdSwitch->load(std::memory_order_relaxed) > 0.5f)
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

zt::ArpSettings ZTProcessor::readArpSettings(BlockParams& p)
{
    zt::ArpSettings settings;
    settings.on = p.isOn("arpOn");
    settings.latch = p.isOn("arpLatch");
    settings.mode = p.vi("arpMode");
    settings.rate = p.vi("arpRate");
    settings.octaves = p.vi("arpOct");
    settings.gate = p.v("arpGate");
    settings.swing = p.v("arpSwing");
    settings.bpm = p.v("arpBpm");
    return settings;
}

void ZTProcessor::runArpeggiator(juce::MidiBuffer& midi, int numSamples)
{
    const auto settings = readArpSettings(arpParams);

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

zt::FxSettings ZTProcessor::readFxSettings(BlockParams& p)
{
    zt::FxSettings fx;
    fx.eqOn = p.isOn("fxEqOn");
    fx.eqBass = p.v("fxEqBass");
    fx.eqTreb = p.v("fxEqTreb");
    fx.eqLmG = p.v("fxEqLmG");
    fx.eqLmF = p.v("fxEqLmF");
    fx.eqHmG = p.v("fxEqHmG");
    fx.eqHmF = p.v("fxEqHmF");
    fx.cmpOn = p.isOn("fxCmpOn");
    fx.cmpAmt = p.v("fxCmpAmt");
    fx.cmpOut = p.v("fxCmpOut");
    fx.cmpMix = p.v("fxCmpMix");
    fx.dlyOn = p.isOn("fxDlyOn");
    fx.dlyRegen = p.v("fxDlyRegen");
    fx.dlyFreq = p.v("fxDlyFreq");
    fx.dlyReso = p.v("fxDlyReso");
    fx.dlyFlut = p.v("fxDlyFlut");
    fx.dlyMix = p.v("fxDlyMix");
    fx.dlySync = p.isOn("fxDlySync");
    fx.dlyRate = p.vi("fxDlyRate");
    fx.dlyTime = p.v("fxDlyTime");
    fx.arpBpm = p.v("arpBpm");
    fx.revOn = p.isOn("fxRevOn");
    fx.revRepl = p.v("fxRevRepl");
    fx.revBright = p.v("fxRevBright");
    fx.revDet = p.v("fxRevDet");
    fx.revBig = p.v("fxRevBig");
    fx.revMix = p.v("fxRevMix");
    return fx;
}

void ZTProcessor::runEffects(float* left, float* right, int numSamples)
{
    auto fx = readFxSettings(fxParams);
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
        reportValuesToLv2Host();
        hostRefresh.parametersRewritten();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZTProcessor();
}
