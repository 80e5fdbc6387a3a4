#pragma once

#include "JuceCompat.h"

#include "arp/Arpeggiator.h"
#include "engine/EngineSettings.h"
#include "fx/FxShared.h"

#include <array>
#include <atomic>
#include <cmath>

// The raw value of every parameter the audio thread reads each block, found once when the
// processor is made. Looking an identifier up hashes a string per parameter; with about a
// hundred parameters that was a noticeable share of an idle block, so a block reads each value
// through a pointer of its own instead.
//
// Every pointer is const and set in the constructor: nothing about the handles changes after
// construction, so the audio thread and the message thread may read through them at once (the
// values themselves are the parameter tree's atomics). Each member bears its parameter's
// identifier as its name.
class BlockParameters
{
public:
    using Raw = const std::atomic<float>*;

    // Throws std::out_of_range if the tree lacks one of the parameters.
    explicit BlockParameters(juce::AudioProcessorValueTreeState& tree);

    // How a raw value is read: as it is, rounded to the nearest integer (halves away from zero,
    // for choices and integer parameters), or as a switch that is on above one half.
    static float value(Raw raw) noexcept { return raw->load(std::memory_order_relaxed); }
    static int rounded(Raw raw) noexcept { return (int) std::lround(value(raw)); }
    static bool isOn(Raw raw) noexcept { return value(raw) > 0.5f; }

    // Every engine setting a parameter drives, but hold, which the processor combines with the
    // pedal; the mod wheel and pitch-bend come from MIDI and are left as they are.
    void readEngine(zt::EngineSettings& s) const noexcept;
    bool holdOn() const noexcept { return isOn(hold); }
    zt::ArpSettings arpSettings() const noexcept;
    // The effect settings; the host tempo is the caller's to fill in.
    zt::FxSettings fxSettings() const noexcept;

private:
    // Engine.
    const Raw wave, pw, oct, tune, grain, drift, fc, peak, egInt, fbal, kbal;
    const Raw atk, dec, sus, rel, r1f, r1l, r2f, r2l, r3f, r3l, amD, amSrc;
    const Raw ensOn, ensI, ensS, ensSt, vca1, vol, mg1f, mg2f, mg2d, shf, shSrc;
    const Raw gegD, gegA, gegR, gegAuto;
    const Raw pm1s, pm2s, pwms, cm1s, cm2s, rm1s, rm2s, v1s;
    const Raw pm1a, pm2a, pwma, cm1a, cm2a, rm1a, rm2a, v1a;
    const Raw revMix, revSize, wheel, warm, hold, prsCut;
    const std::array<Raw, 12> temper; // t0 .. t11, one per pitch class from C

    // Arpeggiator.
    const Raw arpOn, arpLatch, arpMode, arpRate, arpOct, arpGate, arpSwing, arpBpm;

    // Effects.
    const Raw fxEqOn, fxEqBass, fxEqTreb, fxEqLmG, fxEqLmF, fxEqHmG, fxEqHmF;
    const Raw fxCmpOn, fxCmpAmt, fxCmpOut, fxCmpMix;
    const Raw fxDlyOn, fxDlyRegen, fxDlyFreq, fxDlyReso, fxDlyFlut, fxDlyMix, fxDlySync, fxDlyRate, fxDlyTime;
    const Raw fxRevOn, fxRevRepl, fxRevBright, fxRevDet, fxRevBig, fxRevMix;
};
