#pragma once

#include <string>
#include <vector>

// The whole host-visible parameter set in host order, written out independently of the layout
// code so that a reordered, renamed or re-ranged parameter shows up in the tests that use it.
namespace zotest
{

enum class Kind
{
    Float,
    Choice,
    Bool,
    Int
};

struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, defaultValue; // raw units; choice: 0..count-1, default index
    float interval = 0.0f;
    float centre = 0.0f; // a skewed range puts this value at mid-travel
};

inline const std::vector<Row>& expectedRows()
{
    static const std::vector<Row> rows = []
    {
        std::vector<Row> r {
            { "wave", "Waveform", Kind::Choice, 0, 5, 1 },
            { "oct", "Octave", Kind::Choice, 0, 2, 1 },
            { "grain", "Divider Steps", Kind::Choice, 0, 2, 1 },
            { "pw", "Pulse Width", Kind::Float, 0, 1, 0.5f },
            { "tune", "Tune", Kind::Float, -1, 1, 0 },
            { "drift", "Drift", Kind::Float, 0, 1, 0.25f },
            { "fc", "Cutoff", Kind::Float, 0, 1, 0.5f },
            { "peak", "Peak", Kind::Float, 0, 1, 0.1f },
            { "egInt", "EG Intensity", Kind::Float, -1, 1, 0.3f },
            { "fbal", "Filter U/L Balance", Kind::Float, -1, 1, 0 },
            { "kbal", "Keyboard U/L Balance", Kind::Float, -1, 1, 0 },
            { "atk", "Attack", Kind::Float, 0, 1, 0.3f },
            { "dec", "Decay", Kind::Float, 0, 1, 0.5f },
            { "sus", "Sustain", Kind::Float, 0, 1, 0.7f },
            { "rel", "Release", Kind::Float, 0, 1, 0.5f },
            { "r1f", "Resonator 1 Freq", Kind::Float, 0, 1, 0.35f },
            { "r1l", "Resonator 1 Level", Kind::Float, 0, 1, 0 },
            { "r2f", "Resonator 2 Freq", Kind::Float, 0, 1, 0.55f },
            { "r2l", "Resonator 2 Level", Kind::Float, 0, 1, 0 },
            { "r3f", "Resonator 3 Freq", Kind::Float, 0, 1, 0.75f },
            { "r3l", "Resonator 3 Level", Kind::Float, 0, 1, 0 },
            { "amD", "AM Depth", Kind::Float, 0, 1, 0 },
            { "ensI", "Ensemble Intensity", Kind::Float, 0, 1, 0.6f },
            { "ensS", "Ensemble Speed", Kind::Float, 0, 1, 0.5f },
            { "vca1", "VCA1 Level", Kind::Float, 0, 1, 1 },
            { "vol", "Volume", Kind::Float, 0, 1, 0.7f },
            { "mg1f", "MG1 Freq", Kind::Float, 0, 1, 0.4f },
            { "mg2f", "MG2 Freq", Kind::Float, 0, 1, 0.5f },
            { "mg2d", "MG2 Delay", Kind::Float, 0, 1, 0 },
            { "shf", "S&H Clock", Kind::Float, 0, 1, 0.5f },
            { "gegD", "GEG Delay", Kind::Float, 0, 1, 0 },
            { "gegA", "GEG Attack", Kind::Float, 0, 1, 0.3f },
            { "gegR", "GEG Release", Kind::Float, 0, 1, 0.4f },
            { "pm1a", "Freq Mod 1 Amount", Kind::Float, -1, 1, 0 },
            { "pm2a", "Freq Mod 2 Amount", Kind::Float, -1, 1, 0 },
            { "pwma", "PWM Mod Amount", Kind::Float, -1, 1, 0 },
            { "cm1a", "Cutoff Mod 1 Amount", Kind::Float, -1, 1, 0 },
            { "cm2a", "Cutoff Mod 2 Amount", Kind::Float, -1, 1, 0 },
            { "rm1a", "Resonator Mod 1 Amount", Kind::Float, -1, 1, 0 },
            { "rm2a", "Resonator Mod 2 Amount", Kind::Float, -1, 1, 0 },
            { "v1a", "VCA1 Mod Amount", Kind::Float, -1, 1, 0 },
            { "revMix", "Hall Mix", Kind::Float, 0, 1, 0 },
            { "revSize", "Hall Size", Kind::Float, 0, 1, 0.6f },
            { "warm", "Warmth", Kind::Float, 0, 1, 0 },
            { "wheel", "Control Wheel", Kind::Float, -1, 1, 0 },
            { "pm1s", "Freq Mod 1 Source", Kind::Choice, 0, 9, 0 },
            { "pm2s", "Freq Mod 2 Source", Kind::Choice, 0, 9, 0 },
            { "pwms", "PWM Mod Source", Kind::Choice, 0, 9, 0 },
            { "cm1s", "Cutoff Mod 1 Source", Kind::Choice, 0, 9, 0 },
            { "cm2s", "Cutoff Mod 2 Source", Kind::Choice, 0, 9, 0 },
            { "rm1s", "Resonator Mod 1 Source", Kind::Choice, 0, 9, 0 },
            { "rm2s", "Resonator Mod 2 Source", Kind::Choice, 0, 9, 0 },
            { "v1s", "VCA1 Mod Source", Kind::Choice, 0, 9, 0 },
            { "amSrc", "AM Source", Kind::Choice, 0, 9, 5 },
            { "shSrc", "S&H Input", Kind::Choice, 0, 1, 0 },
            { "hold", "Hold", Kind::Bool, 0, 1, 0 },
            { "ensOn", "Ensemble", Kind::Bool, 0, 1, 1 },
            { "ensSt", "Ensemble Stereo", Kind::Bool, 0, 1, 0 },
            { "gegAuto", "GEG Auto", Kind::Bool, 0, 1, 0 },
            { "arpOn", "Arp On", Kind::Bool, 0, 1, 0 },
            { "arpLatch", "Arp Latch", Kind::Bool, 0, 1, 0 },
            { "arpMode", "Arp Mode", Kind::Choice, 0, 5, 0 },
            { "arpRate", "Arp Rate", Kind::Choice, 0, 9, 3 },
            { "arpOct", "Arp Octaves", Kind::Int, 1, 4, 1 },
            { "arpGate", "Arp Gate", Kind::Float, 0.05f, 1, 0.6f },
            { "arpSwing", "Arp Swing", Kind::Float, 0, 1, 0 },
            { "arpBpm", "Arp Tempo (senza DAW)", Kind::Float, 40, 240, 100, 1.0f },
        };
        const char* pcs[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        static std::vector<std::string> tIds, tNames;
        tIds.reserve(12);
        tNames.reserve(12);
        for (int i = 0; i < 12; ++i)
        {
            tIds.push_back("t" + std::to_string(i));
            tNames.push_back(std::string("Temperament ") + pcs[i]);
        }
        for (int i = 0; i < 12; ++i)
            r.push_back({ tIds[(size_t) i].c_str(), tNames[(size_t) i].c_str(), Kind::Float, -1, 1, 0 });
        const std::vector<Row> fx {
            { "fxEqOn", "EQ On", Kind::Bool, 0, 1, 0 },
            { "fxEqBass", "EQ Bass", Kind::Float, -12, 12, 0 },
            { "fxEqTreb", "EQ Treble", Kind::Float, -12, 12, 0 },
            { "fxEqLmG", "EQ Low Mid Gain", Kind::Float, -12, 12, 0 },
            { "fxEqLmF", "EQ Low Mid Freq", Kind::Float, 0, 1, 0.5f },
            { "fxEqHmG", "EQ High Mid Gain", Kind::Float, -12, 12, 0 },
            { "fxEqHmF", "EQ High Mid Freq", Kind::Float, 0, 1, 0.5f },
            { "fxCmpOn", "Comp On", Kind::Bool, 0, 1, 0 },
            { "fxCmpAmt", "Comp Amount", Kind::Float, 0, 1, 0.3f },
            { "fxCmpOut", "Comp Output", Kind::Float, -12, 12, 0 },
            { "fxCmpMix", "Comp Mix", Kind::Float, 0, 1, 1 },
            { "fxDlyOn", "Delay On", Kind::Bool, 0, 1, 0 },
            { "fxDlySync", "Delay Sync", Kind::Bool, 0, 1, 1 },
            { "fxDlyRate", "Delay Rate", Kind::Choice, 0, 9, 7 },
            { "fxDlyTime", "Delay Time", Kind::Float, 0.02f, 1.8f, 0.4f, 0.0f, 0.35f },
            { "fxDlyRegen", "Delay Regen", Kind::Float, 0, 1, 0.45f },
            { "fxDlyFreq", "Delay Freq", Kind::Float, 0, 1, 0.55f },
            { "fxDlyReso", "Delay Reso", Kind::Float, 0, 1, 0 },
            { "fxDlyFlut", "Delay Flutter", Kind::Float, 0, 1, 0.25f },
            { "fxDlyMix", "Delay Mix", Kind::Float, 0, 1, 0.25f },
            { "fxRevOn", "Reverb On", Kind::Bool, 0, 1, 0 },
            { "fxRevRepl", "Reverb Replace", Kind::Float, 0, 1, 0.5f },
            { "fxRevBright", "Reverb Brightness", Kind::Float, 0, 1, 0.5f },
            { "fxRevDet", "Reverb Detune", Kind::Float, 0, 1, 0.5f },
            { "fxRevBig", "Reverb Bigness", Kind::Float, 0, 1, 1 },
            { "fxRevMix", "Reverb Mix", Kind::Float, 0, 1, 0.3f },
        };
        r.insert(r.end(), fx.begin(), fx.end());
        // Appended after the effects: a key's own pressure to its cutoff.
        r.push_back({ "prsCut", "Pressure Cutoff", Kind::Float, -1, 1, 0 });
        return r;
    }();
    return rows;
}

} // namespace zotest
