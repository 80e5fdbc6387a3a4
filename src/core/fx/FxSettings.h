#pragma once

// The effect chain's settings record, read once per block, and the delay time it implies.

namespace zt
{

// The effect parameters of one block, as the processor reads them from the parameter tree
// (switches as true above 0.5, choices as rounded indices, everything else the raw value). The
// constructed values are the parameter defaults.
struct FxSettings
{
    bool eqOn = false;
    float eqBass = 0.0f, eqTreb = 0.0f; // dB, -12..12
    float eqLmG = 0.0f, eqLmF = 0.5f;   // low mid: dB, frequency control 0..1
    float eqHmG = 0.0f, eqHmF = 0.5f;   // high mid: dB, frequency control 0..1

    bool cmpOn = false;
    float cmpAmt = 0.3f, cmpOut = 0.0f, cmpMix = 1.0f; // amount 0..1, output dB, mix 0..1

    bool dlyOn = false;
    float dlyRegen = 0.45f, dlyFreq = 0.55f, dlyReso = 0.0f, dlyFlut = 0.25f, dlyMix = 0.25f;

    // The delay time's inputs; delayTimeSeconds() turns them into the block's time.
    bool dlySync = true;
    int dlyRate = 7;       // index into the rate table, 7 = "1/8."
    float dlyTime = 0.4f;  // seconds, used when not synced
    float arpBpm = 100.0f; // panel tempo, used when the host has none
    double hostBpm = 0.0;  // host tempo; 0 when the host reports none

    bool revOn = false;
    float revRepl = 0.5f, revBright = 0.5f, revDet = 0.5f, revBig = 1.0f, revMix = 0.3f;
};

// Tape delay's longest time, and the block's delay time from the sync fields and the tempo: a
// synced note value is halved until it fits on the tape; a free time is capped to it.
double maxDelaySeconds(double sampleRate) noexcept;
double delayTimeSeconds(const FxSettings& settings, double sampleRate) noexcept;

} // namespace zt
