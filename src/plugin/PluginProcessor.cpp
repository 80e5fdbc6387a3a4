/*
 * Runs the instrument block by block between the host and the engine. Each block merges CLAP and
 * on-screen notes into the MIDI, copies the parameters into the engine settings, lets the
 * arpeggiator rewrite the notes and renders in slices between events; effects, DC blocker and
 * panic fade then work on the finished audio. These steps share the engine settings, the pedal
 * flag, the host facts and the fade, so their order matters. Preparing comes first, since it sets
 * the sample rate.
 */
#include "PluginProcessor.h"

#include "presets/ProgramSelection.h"
#include "state/PluginState.h"
#include "ui/PluginEditor.h"
#include "library/SoundLibrary.h"

#include <cmath>
#include <stdexcept>

ZTProcessor::ZTProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "ZO3100", createLayout()), blockParams(apvts), effects(std::make_unique<zt::EffectChain>())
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
    const auto modulated = [this](const char* id)
    {
        auto* p = apvts.getParameter(id);
        const auto range = p->getNormalisableRange();
        // The span turns the host's normalised amount into knob units: a range of -1 to 1 has span
        // 2, so an amount of 0.25 is worth 0.5.
        return ClapKeyPath::ModulatedParameter { p, (double) (range.end - range.start) };
    };
    // The order must match ClapKeyPath::Target, whose values index this array: cutoff,
    // egIntensity, vcaLevel.
    keyPath.setModulatedParameters({ modulated("fc"), modulated("egInt"), modulated("vca1") });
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

// The keyboard spans notes 36 to 83, four octaves, so stepping by 12 cannot overshoot it. Note 100
// goes to 88, then 76, and plays key 40; note 24 goes to 36 and plays key 0.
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
    // Added to freshly copied knob values, so the modulation does not pile up from block to block.
    applyMonophonicModulation(engine.settings);
    applyHold();
}

void ZTProcessor::applyHold()
{
    // The panel's hold switch wins; otherwise the pedal holds, and letting go releases every
    // key that is no longer pressed.
    auto& s = engine.settings;
    if (blockParams.holdOn())
    {
        // The pedal's position stays in sustainPedal while the switch overrides it, and counts
        // again once the switch is off.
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
    keyPath.reset();
    arp.prepare(sampleRate);
    effects->prepare(sampleRate);
    dcBlocker.prepare(sampleRate);
    panic = {};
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

    keyPath.notesIntoMidi(midiMessages, numSamples);
    // The last argument also injects notes played on the on-screen keyboard into the block's MIDI.
    keyboardState.processNextMidiBuffer(midiMessages, 0, numSamples, true);
    pullParams();
    host = readHostFacts();
    runArpeggiator(midiMessages, numSamples);

    // Exchanging clears the request, so one press starts one fade, from the first sample.
    if (allNotesOffRequest.exchange(false))
        startPanic(0);

    // With no output channel nothing renders, but the queue must still be emptied or its events
    // would be applied in a later block.
    if (buffer.getNumChannels() < 1)
    {
        keyPath.endBlockQueue();
        midiMessages.clear();
        return;
    }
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

    renderWithEvents(midiMessages, left, right, numSamples);
    // Keys are checked after rendering, when the engine's state shows which fell silent; the ends
    // are dated at the block's last sample.
    if (is_clap)
        keyPath.collectEnded(engine, numSamples - 1);

    runEffects(left, right, numSamples);
    dcBlocker.process(left, right, numSamples);
    // Last, so the fade also covers the effects' tails.
    fadeForPanic(left, right, numSamples);

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, numSamples);
    // The instrument makes no MIDI: what it was given must not leave it (the LV2 wrapper writes
    // whatever the buffer still holds to its output port).
    midiMessages.clear();
}

void ZTProcessor::renderWithEvents(const juce::MidiBuffer& midi, float* left, float* right, int numSamples)
{
    // The engine renders in slices between events. A sample's MIDI events come first, then the
    // CLAP expressions and modulations queued for it (a note's expression follows its note-on).
    int rendered = 0;
    const auto renderTo = [&](int position)
    {
        if (position > rendered)
        {
            engine.render(left + rendered, right + rendered, position - rendered);
            rendered = position;
        }
    };
    int next = 0;
    const int queued = keyPath.pendingCount();
    // Stops at the first event not earlier than position, which relies on the queue's time order.
    // A modulation at sample 10 is left waiting while the MIDI events at 10 run, and is applied
    // before anything later.
    const auto applyQueuedBefore = [&](int position)
    {
        for (; next < queued && keyPath.pendingTime(next, numSamples) < position; ++next)
        {
            renderTo(keyPath.pendingTime(next, numSamples));
            keyPath.apply(next, engine);
        }
    };
    for (const auto metadata : midi)
    {
        // An event at or beyond the end is handled once the whole block has rendered, and is heard
        // from the next block.
        const int position = juce::jlimit(0, numSamples, metadata.samplePosition);
        applyQueuedBefore(position);
        renderTo(position);
        handleMidiEvent(metadata.getMessage(), position);
    }
    // The bound is exclusive, so the extra one lets events dated exactly numSamples through before
    // the queue is emptied.
    applyQueuedBefore(numSamples + 1);
    keyPath.endBlockQueue();
    renderTo(numSamples);
}

void ZTProcessor::handleMidiEvent(const juce::MidiMessage& message, int position)
{
    // JUCE reports a note-on with velocity 0 as a note-off, so it takes the release branch.
    if (message.isNoteOn())
    {
        noteOn(message.getNoteNumber());
        if (is_clap)
            keyPath.noteStarted(keyForNote(message.getNoteNumber()), message.getChannel() - 1, message.getNoteNumber(),
                                position);
    }
    else if (message.isAftertouch())
    {
        // Polyphonic pressure on one key: what a CLAP host's pressure expression does.
        const int key = keyForNote(message.getNoteNumber());
        engine.expression.pressure[(size_t) key] = (double) message.getAfterTouchValue() / 127.0;
        engine.expression.touch(key);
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
        else if (controller == 120)
            startPanic(position);
        else if (controller == 123)
            engine.releaseAll();
    }
    else if (message.isPitchWheel())
    {
        // The 14-bit wheel rests at 8192: 0 gives -2, 8192 gives 0 and 16383 gives just under 2.
        engine.settings.pitchBend = (float) (message.getPitchWheelValue() - 8192) / 8192.0f * 2.0f;
    }
}

void ZTProcessor::startPanic(int position)
{
    engine.releaseAll();
    sustainPedal = false;
    applyHold();
    // A fade already running goes on: starting it again would jump the level back up.
    if (panic.running)
        return;
    panic.running = true;
    // When position equals the block's length, the fade starts with the next block's first sample.
    panic.startInBlock = position;
    // At 48000 Hz this is 960 samples; the minimum of 1 keeps the gain's division valid.
    panic.length = juce::jmax(1, (int) std::lround(panicFadeSeconds * engine.sampleRate));
    panic.done = 0;
}

void ZTProcessor::fadeForPanic(float* left, float* right, int numSamples)
{
    if (!panic.running)
        return;
    for (int i = panic.startInBlock; i < numSamples; ++i)
    {
        // The gain falls in a straight line, to 0.5 at sample 480 of 960. The count stops at
        // length, so the rest of the block stays at 0.
        panic.done = juce::jmin(panic.done + 1, panic.length);
        const float gain = 1.0f - (float) panic.done / (float) panic.length;
        left[i] *= gain;
        right[i] *= gain;
    }
    panic.startInBlock = 0;
    // The clearing waits for the block's end, when its output has already been faded; notes struck
    // during the fade are cleared too.
    if (panic.done == panic.length)
    {
        silenceEverything();
        panic.running = false;
    }
}

void ZTProcessor::silenceEverything()
{
    engine.silence();
    effects->reset();
    dcBlocker.reset();
    arp.dropNotes();
}

void ZTProcessor::noteOn(int midiNote)
{
    engine.keyOn(keyForNote(midiNote));
}

void ZTProcessor::noteOff(int midiNote)
{
    // Folds as noteOn does, so a release reaches the key its note started.
    engine.keyOff(keyForNote(midiNote));
}

void ZTProcessor::sustain(bool down)
{
    sustainPedal = down;
    // Applied at once rather than with the next block's parameters, so the release falls on the
    // pedal event's sample.
    applyHold();
}

void ZTProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    zt::writePluginState(apvts, currentProgram, controllerTable, destData);
}

void ZTProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // A state that cannot be read leaves the sound's name and the host's view alone.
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
