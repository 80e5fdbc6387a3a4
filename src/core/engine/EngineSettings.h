#pragma once

#include <array>

namespace zt
{

// Every sound setting of the instrument as the engine reads it. The processor overwrites this
// record from the parameter tree once per block; the constructed values are the parameter
// defaults, so an engine that never saw a parameter still plays the default sound.
struct EngineSettings
{
    int wave = 1; // 0 Triangle, 1 Sawtooth, 2 Square, 3 Pulse 25%, 4 Pulse 12.5%, 5 PWM
    float pw = 0.5f;
    int octave = 0; // -1 "16'", 0 "8'", +1 "4'"
    float tune = 0.0f;
    int dividerOffset = 0; // +1 "Fine", 0 "Standard", -1 "Coarse"
    float drift = 0.25f;

    float fc = 0.5f, peak = 0.1f, egInt = 0.3f, fbal = 0.0f, kbal = 0.0f;
    float atk = 0.3f, dec = 0.5f, sus = 0.7f, rel = 0.5f;
    bool hold = false; // also written by the sustain pedal

    float r1f = 0.35f, r1l = 0.0f, r2f = 0.55f, r2l = 0.0f, r3f = 0.75f, r3l = 0.0f;
    float amD = 0.0f;
    int amSrc = 5; // modulation-source number, 5 = MG2

    bool ensOn = true;
    float ensI = 0.6f, ensS = 0.5f;
    bool ensSt = false;

    float vca1 = 1.0f, vol = 0.7f;
    float mg1f = 0.4f, mg2f = 0.5f, mg2d = 0.0f, shf = 0.5f;
    int shSrc = 0; // 0 Noise, 1 MG1
    float gegD = 0.0f, gegA = 0.3f, gegR = 0.4f;
    bool gegAuto = false;

    // Modulation slots: source number and bipolar amount of each destination.
    int pm1s = 0, pm2s = 0, pwms = 0, cm1s = 0, cm2s = 0, rm1s = 0, rm2s = 0, v1s = 0;
    float pm1a = 0.0f, pm2a = 0.0f, pwma = 0.0f, cm1a = 0.0f, cm2a = 0.0f, rm1a = 0.0f, rm2a = 0.0f, v1a = 0.0f;

    float revMix = 0.0f, revSize = 0.6f, wheel = 0.0f, warm = 0.0f;
    float prsCut = 0.0f;             // key pressure to cutoff, -1..1 = -4..+4 octaves at full pressure
    std::array<float, 12> temper {}; // per pitch class C..B, -1..1 = -50..+50 cents

    // Written only by MIDI, never by the parameter feed.
    float modWheel = 0.0f;  // controller 1 / 127
    float pitchBend = 0.0f; // semitones, -2..+2
};

} // namespace zt
