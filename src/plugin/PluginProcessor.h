#pragma once

#include "BlockParameters.h"
#include "ClapKeyPath.h"
#include "HostRefresh.h"
#include "JuceCompat.h"

#include "arp/Arpeggiator.h"
#include "engine/Engine.h"
#include "fx/DcBlocker.h"
#include "fx/EffectChain.h"
#include "mapping/ControllerTable.h"
#include "presets/CompareSlots.h"

#include <clap-juce-extensions/clap-juce-extensions.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The plug-in's audio processor: owns the parameter tree, the engine, the arpeggiator and the
// effect chain, and turns each block's MIDI into sample-accurate key events for the engine.
// In a CLAP host it also takes notes with ids, note expressions and per-key modulation, and
// offers pages of remote controls (ClapSupport.cpp).
class ZTProcessor : public juce::AudioProcessor,
                    public clap_juce_extensions::clap_properties,
                    public clap_juce_extensions::clap_juce_audio_processor_capabilities
{
public:
    ZTProcessor();
    ~ZTProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    static const juce::StringArray& sourceNames();

    // Raw (denormalised) value of a parameter; throws std::out_of_range for an unknown identifier.
    float v(const std::string& id) const;
    // The raw value rounded to the nearest integer, halves away from zero.
    int vi(const std::string& id) const;
    // A switch as the engine reads it: on above one half.
    bool isOn(const std::string& id) const { return BlockParameters::isOn(rawParams.at(id)); }

    // The key (0 = C2 .. 47 = B5) a MIDI note plays: notes outside the keyboard fold by whole
    // octaves onto the nearest octave of the same pitch class, so no note is ever dropped.
    static int keyForNote(int midiNote) noexcept;

    // Copies every parameter into the engine settings and applies the hold / sustain rules.
    void pullParams();

    //==============================================================================
    const juce::String getName() const override { return "ZO-3100"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 20.0; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    using AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    // The factory sounds (presets/FactoryPresets.cpp); selecting one loads it into the parameters.
    int getNumPrograms() override;
    // A restored state keeps its program number as stored, but the host is only ever told a
    // program of the bank: hosts turn this number into a normalised program parameter.
    int getCurrentProgram() override { return juce::jlimit(0, getNumPrograms() - 1, currentProgram); }
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // CLAP (ClapSupport.cpp): 48 voices, one per key; per-key expression and modulation; note
    // ends; remote-control pages following the panel.
    bool supportsVoiceInfo() override { return true; }
    bool voiceInfoGet(clap_voice_info* info) override;
    bool supportsNoteExpressions() override { return true; }
    bool supportsDirectEvent(uint16_t spaceId, uint16_t type) override { return ClapKeyPath::takes(spaceId, type); }
    void handleDirectEvent(const clap_event_header_t* event, int sampleOffset) override;
    bool supportsOutboundEvents() override { return true; }
    void addOutboundEventsToQueue(const clap_output_events* out, const juce::MidiBuffer&, int sampleOffset) override;
    bool supportsRemoteControls() const noexcept override { return true; }
    uint32_t remoteControlsPageCount() noexcept override;
    bool remoteControlsPageFill(
        uint32_t pageIndex, juce::String& sectionName, uint32_t& pageID, juce::String& pageName,
        std::array<juce::AudioProcessorParameter*, CLAP_REMOTE_CONTROLS_COUNT>& params) noexcept override;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    // What each block reads of the tree, resolved once here (see BlockParameters.h).
    const BlockParameters blockParams;
    juce::MidiKeyboardState keyboardState;
    zt::Engine engine;
    zt::Arpeggiator arp;
    // Several megabytes of effect state: allocated once, here, and never again.
    std::unique_ptr<zt::EffectChain> effects;
    // After the effects: no DC leaves the instrument.
    zt::DcBlocker dcBlocker;

    // Set by the editor's panic button, honoured by the next block: everything fades out over
    // panicFadeSeconds and is then cleared, as for controller 120 (see startPanic).
    std::atomic<bool> allNotesOffRequest { false };
    static constexpr double panicFadeSeconds = 0.02;

    // Display values for the editor, written by the audio thread.
    std::atomic<float> arpTempoShown { 120.0f };
    std::atomic<bool> arpSyncShown { false };
    std::atomic<float> fxDelaySeconds { 0.5f };

    // Every ranged parameter in layout order; a position in this list is a parameter index.
    std::vector<juce::RangedAudioParameter*> learnableParams;

    // Which controller drives which parameter, with the learn and quick-map state; the editor
    // reads its atomics for display.
    zt::ControllerTable controllerTable { learnableParams };

    // The A/B comparison of the editor's title bar; the slot not shown lives here, with the
    // processor, so closing the editor keeps it.
    zt::CompareSlots compareSlots;

    // Tells the host after a program change or a restore that every value may have changed.
    HostRefresh hostRefresh { *this };

    // Controller mapping operations, called by the editor on the message thread.
    void startSequence(const juce::StringArray& ids) { controllerTable.startSequence(ids); }
    void armLearn(int parameterIndex) { controllerTable.armLearn(parameterIndex); }
    void cancelLearn() { controllerTable.cancelLearn(); }
    void removeMapping(int parameterIndex) { controllerTable.removeParameter(parameterIndex); }
    void clearMappings() { controllerTable.clearAll(); }
    void applyGeneralMidiMap() { controllerTable.applyGeneralMidiMap(); }
    void stopQuickMap() { controllerTable.stopQuickMap(); }

    // The user sound (ui/SoundLibrary.h) the current sound is, by its file name; empty when it is
    // none. Set by the sound library when it saves or loads a sound, and forgotten as soon as the
    // sound stops being that one: a program change or a restored state, whichever thread the host
    // makes it on. Read and set on the message thread; not part of the saved state.
    juce::String getSoundName() const { return soundNameEpoch == soundEpoch.load() ? soundName : juce::String(); }
    void setSoundName(const juce::String& name)
    {
        soundName = name;
        soundNameEpoch = soundEpoch.load();
    }

    juce::ValueTree mappingsToTree() const;
    void mappingsFromTree(const juce::ValueTree& tree);
    // The per-user default mapping file; both return whether the file was read / written.
    bool loadDefaultMappings();
    bool saveDefaultMappings() const;

private:
    void handleMidiEvent(const juce::MidiMessage& message, int position);

    // PANIC (the editor's button) and controller 120, all sound off: a player presses it because
    // something will not stop. Every key is released and the pedal forgotten at once; the output
    // then fades to silence over panicFadeSeconds (so nothing clicks) and everything that
    // remembers sound is cleared: the keys, the hall, the ensemble, every effect's memory and
    // the arpeggiator's notes. The hold switch, a parameter, stays as it is.
    void startPanic(int position);
    void fadeForPanic(float* left, float* right, int numSamples);
    void silenceEverything();
    struct PanicFade
    {
        bool running = false;
        int startInBlock = 0;     // where this block's fade begins
        int length = 1, done = 0; // samples
    };
    PanicFade panic;
    void noteOn(int midiNote);
    void noteOff(int midiNote);
    void sustain(bool down);
    void applyHold();

    // What the host reports of its transport for this block; all false without a play head.
    struct HostFacts
    {
        bool hasTempo = false, isPlaying = false, hasBeat = false;
        double bpm = 0.0, beat = 0.0;
    };
    HostFacts readHostFacts() const;
    void runEffects(float* left, float* right, int numSamples);

    // Tells an LV2 host every parameter's value (Lv2ValueReport.cpp); does nothing in other formats.
    void reportValuesToLv2Host();

    HostFacts host;

    // Notes with ids, note expressions, per-key modulation and note ends (CLAP only).
    ClapKeyPath keyPath;
    void applyMonophonicModulation(zt::EngineSettings& s) const noexcept;
    void renderWithEvents(const juce::MidiBuffer& midi, float* left, float* right, int numSamples);

    // Arpeggiator stage: rewrites the block's note events into the arpeggio, on the block's host facts.
    void runArpeggiator(juce::MidiBuffer& midi, int numSamples);

    std::unordered_map<std::string, std::atomic<float>*> rawParams;
    // A fresh instance holds the neutral patch, so it reports "Init" (set in the constructor):
    // hosts pass a program choice on only when it differs from the current one, and reporting
    // the first program would make choosing it do nothing.
    int currentProgram = 0;
    bool sustainPedal = false;

    // Counts program changes and restored states. A program change may come on the audio thread,
    // where no string may be touched: it only moves this count, which tells the sound name it
    // belongs to a sound that is gone.
    std::atomic<unsigned> soundEpoch { 0 };
    juce::String soundName;
    unsigned soundNameEpoch = 0;

    // Right channel for a mono output: sized in prepareToPlay, grown only if a host sends a
    // larger block than it announced.
    std::vector<float> monoScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZTProcessor)
};
