#include "PluginProcessor.h"

#include <cmath>

namespace
{

// The instrument's continuous controls, in host order.
struct FloatRow
{
    const char* id;
    const char* name;
    float start, end, defaultValue;
};

constexpr FloatRow floats[] = {
    { "pw", "Pulse Width", 0.0f, 1.0f, 0.5f },
    { "tune", "Tune", -1.0f, 1.0f, 0.0f },
    { "drift", "Drift", 0.0f, 1.0f, 0.25f },
    { "fc", "Cutoff", 0.0f, 1.0f, 0.5f },
    { "peak", "Peak", 0.0f, 1.0f, 0.1f },
    { "egInt", "EG Intensity", -1.0f, 1.0f, 0.3f },
    { "fbal", "Filter U/L Balance", -1.0f, 1.0f, 0.0f },
    { "kbal", "Keyboard U/L Balance", -1.0f, 1.0f, 0.0f },
    { "atk", "Attack", 0.0f, 1.0f, 0.3f },
    { "dec", "Decay", 0.0f, 1.0f, 0.5f },
    { "sus", "Sustain", 0.0f, 1.0f, 0.7f },
    { "rel", "Release", 0.0f, 1.0f, 0.5f },
    { "r1f", "Resonator 1 Freq", 0.0f, 1.0f, 0.35f },
    { "r1l", "Resonator 1 Level", 0.0f, 1.0f, 0.0f },
    { "r2f", "Resonator 2 Freq", 0.0f, 1.0f, 0.55f },
    { "r2l", "Resonator 2 Level", 0.0f, 1.0f, 0.0f },
    { "r3f", "Resonator 3 Freq", 0.0f, 1.0f, 0.75f },
    { "r3l", "Resonator 3 Level", 0.0f, 1.0f, 0.0f },
    { "amD", "AM Depth", 0.0f, 1.0f, 0.0f },
    { "ensI", "Ensemble Intensity", 0.0f, 1.0f, 0.6f },
    { "ensS", "Ensemble Speed", 0.0f, 1.0f, 0.5f },
    { "vca1", "VCA1 Level", 0.0f, 1.0f, 1.0f },
    { "vol", "Volume", 0.0f, 1.0f, 0.7f },
    { "mg1f", "MG1 Freq", 0.0f, 1.0f, 0.4f },
    { "mg2f", "MG2 Freq", 0.0f, 1.0f, 0.5f },
    { "mg2d", "MG2 Delay", 0.0f, 1.0f, 0.0f },
    { "shf", "S&H Clock", 0.0f, 1.0f, 0.5f },
    { "gegD", "GEG Delay", 0.0f, 1.0f, 0.0f },
    { "gegA", "GEG Attack", 0.0f, 1.0f, 0.3f },
    { "gegR", "GEG Release", 0.0f, 1.0f, 0.4f },
    { "pm1a", "Freq Mod 1 Amount", -1.0f, 1.0f, 0.0f },
    { "pm2a", "Freq Mod 2 Amount", -1.0f, 1.0f, 0.0f },
    { "pwma", "PWM Mod Amount", -1.0f, 1.0f, 0.0f },
    { "cm1a", "Cutoff Mod 1 Amount", -1.0f, 1.0f, 0.0f },
    { "cm2a", "Cutoff Mod 2 Amount", -1.0f, 1.0f, 0.0f },
    { "rm1a", "Resonator Mod 1 Amount", -1.0f, 1.0f, 0.0f },
    { "rm2a", "Resonator Mod 2 Amount", -1.0f, 1.0f, 0.0f },
    { "v1a", "VCA1 Mod Amount", -1.0f, 1.0f, 0.0f },
    { "revMix", "Hall Mix", 0.0f, 1.0f, 0.0f },
    { "revSize", "Hall Size", 0.0f, 1.0f, 0.6f },
    { "warm", "Warmth", 0.0f, 1.0f, 0.0f },
    { "wheel", "Control Wheel", -1.0f, 1.0f, 0.0f },
};

// The eight modulation slots' source selectors, in slot order.
constexpr const char* srcSlots[] = { "pm1s", "pm2s", "pwms", "cm1s", "cm2s", "rm1s", "rm2s", "v1s" };

constexpr const char* pitchClassNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::ParameterID pid(const juce::String& id) { return { id, 1 }; }

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addChoice(Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& list, int defaultIndex)
{
    layout.add(std::make_unique<juce::AudioParameterChoice>(pid(id), name, list, defaultIndex));
}

void addBool(Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(pid(id), name, defaultValue));
}

// A knob a CLAP host may modulate per key (note id, key or channel) as well as as a whole.
class KeyModulatedFloat : public juce::AudioParameterFloat, public clap_juce_extensions::clap_juce_parameter_capabilities
{
public:
    using AudioParameterFloat::AudioParameterFloat;
    bool supportsMonophonicModulation() override { return true; }
    bool supportsPolyphonicModulation() override { return true; }
};

// The knobs the engine keeps per key, or cheaply can: the cutoff and EG intensity of each key's
// filter, and each key's level.
bool isKeyModulated(const juce::String& id)
{
    return id == "fc" || id == "egInt" || id == "vca1";
}

void addFloat(Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range, float defaultValue)
{
    if (isKeyModulated(id))
        layout.add(std::make_unique<KeyModulatedFloat>(pid(id), name, range, defaultValue));
    else
        layout.add(std::make_unique<juce::AudioParameterFloat>(pid(id), name, range, defaultValue));
}

// An effect control; a positive centre skews the range so that value sits mid-travel.
void addFxFloat(Layout& layout, const char* id, const char* name, float start, float end, float defaultValue, float centre)
{
    juce::NormalisableRange<float> range(start, end, 0.0f, 1.0f);
    if (centre > 0.0f)
        range.skew = (float) (std::log(0.5) / std::log((centre - start) / (end - start)));
    addFloat(layout, id, name, range, defaultValue);
}

} // namespace

const juce::StringArray& ZTProcessor::sourceNames()
{
    static const juce::StringArray names { "Off", "MG1 Tri", "MG1 Saw", "MG1 Ramp", "MG1 Square", "MG2", "S&H", "GEG", "Noise", "Wheel" };
    return names;
}

Layout ZTProcessor::createLayout()
{
    Layout layout;

    addChoice(layout, "wave", "Waveform", { "Triangle", "Sawtooth", "Square", "Pulse 25%", "Pulse 12.5%", "PWM" }, 1);
    addChoice(layout, "oct", "Octave", { "16'", "8'", "4'" }, 1);
    addChoice(layout, "grain", "Divider Steps", { "Fine", "Standard", "Coarse" }, 1);

    for (const auto& row : floats)
        addFloat(layout, row.id, row.name, { row.start, row.end }, row.defaultValue);

    for (const auto* slot : srcSlots)
        addChoice(layout, slot, juce::String(slot) + " Source", sourceNames(), 0);

    addChoice(layout, "amSrc", "AM Source", sourceNames(), 5);
    addChoice(layout, "shSrc", "S&H Input", { "Noise", "MG1" }, 0);
    addBool(layout, "hold", "Hold", false);
    addBool(layout, "ensOn", "Ensemble", true);
    addBool(layout, "ensSt", "Ensemble Stereo", false);
    addBool(layout, "gegAuto", "GEG Auto", false);

    addBool(layout, "arpOn", "Arp On", false);
    addBool(layout, "arpLatch", "Arp Latch", false);
    addChoice(layout, "arpMode", "Arp Mode", zt::Arpeggiator::modeNames(), 0);
    addChoice(layout, "arpRate", "Arp Rate", zt::Arpeggiator::rateNames(), 3);
    layout.add(std::make_unique<juce::AudioParameterInt>(pid("arpOct"), "Arp Octaves", 1, 4, 1));
    addFloat(layout, "arpGate", "Arp Gate", { 0.05f, 1.0f }, 0.6f);
    addFloat(layout, "arpSwing", "Arp Swing", { 0.0f, 1.0f }, 0.0f);
    addFloat(layout, "arpBpm", "Arp Tempo (senza DAW)", { 40.0f, 240.0f, 1.0f }, 100.0f);

    for (int pc = 0; pc < 12; ++pc)
        addFloat(layout, "t" + juce::String(pc), juce::String("Temperament ") + pitchClassNames[pc], { -1.0f, 1.0f }, 0.0f);

    addBool(layout, "fxEqOn", "EQ On", false);
    addFxFloat(layout, "fxEqBass", "EQ Bass", -12.0f, 12.0f, 0.0f, 0.0f);
    addFxFloat(layout, "fxEqTreb", "EQ Treble", -12.0f, 12.0f, 0.0f, 0.0f);
    addFxFloat(layout, "fxEqLmG", "EQ Low Mid Gain", -12.0f, 12.0f, 0.0f, 0.0f);
    addFxFloat(layout, "fxEqLmF", "EQ Low Mid Freq", 0.0f, 1.0f, 0.5f, 0.0f);
    addFxFloat(layout, "fxEqHmG", "EQ High Mid Gain", -12.0f, 12.0f, 0.0f, 0.0f);
    addFxFloat(layout, "fxEqHmF", "EQ High Mid Freq", 0.0f, 1.0f, 0.5f, 0.0f);
    addBool(layout, "fxCmpOn", "Comp On", false);
    addFxFloat(layout, "fxCmpAmt", "Comp Amount", 0.0f, 1.0f, 0.3f, 0.0f);
    addFxFloat(layout, "fxCmpOut", "Comp Output", -12.0f, 12.0f, 0.0f, 0.0f);
    addFxFloat(layout, "fxCmpMix", "Comp Mix", 0.0f, 1.0f, 1.0f, 0.0f);
    addBool(layout, "fxDlyOn", "Delay On", false);
    addBool(layout, "fxDlySync", "Delay Sync", true);
    addChoice(layout, "fxDlyRate", "Delay Rate", zt::Arpeggiator::rateNames(), 7);
    addFxFloat(layout, "fxDlyTime", "Delay Time", 0.02f, 1.8f, 0.4f, 0.35f);
    addFxFloat(layout, "fxDlyRegen", "Delay Regen", 0.0f, 1.0f, 0.45f, 0.0f);
    addFxFloat(layout, "fxDlyFreq", "Delay Freq", 0.0f, 1.0f, 0.55f, 0.0f);
    addFxFloat(layout, "fxDlyReso", "Delay Reso", 0.0f, 1.0f, 0.0f, 0.0f);
    addFxFloat(layout, "fxDlyFlut", "Delay Flutter", 0.0f, 1.0f, 0.25f, 0.0f);
    addFxFloat(layout, "fxDlyMix", "Delay Mix", 0.0f, 1.0f, 0.25f, 0.0f);
    addBool(layout, "fxRevOn", "Reverb On", false);
    addFxFloat(layout, "fxRevRepl", "Reverb Replace", 0.0f, 1.0f, 0.5f, 0.0f);
    addFxFloat(layout, "fxRevBright", "Reverb Brightness", 0.0f, 1.0f, 0.5f, 0.0f);
    addFxFloat(layout, "fxRevDet", "Reverb Detune", 0.0f, 1.0f, 0.5f, 0.0f);
    addFxFloat(layout, "fxRevBig", "Reverb Bigness", 0.0f, 1.0f, 1.0f, 0.0f);
    addFxFloat(layout, "fxRevMix", "Reverb Mix", 0.0f, 1.0f, 0.3f, 0.0f);

    // Added after the effects so that every earlier parameter keeps its place: how far a key's
    // own pressure (polyphonic aftertouch, or a CLAP host's pressure expression) moves its cutoff.
    addFloat(layout, "prsCut", "Pressure Cutoff", { -1.0f, 1.0f }, 0.0f);

    return layout;
}
