/*
 * Resolves parameter identifiers to pointers once, then copies the current values into the plain
 * settings structs for the engine, the arpeggiator and the effects. The constructor does all the
 * string lookups and fails as a whole if one identifier is unknown, so the read methods need no
 * null checks. Each read method loads its values one by one through value, rounded or isOn, which
 * decides how the float is interpreted. The loads are relaxed and independent: a parameter changed
 * during a read may show up in one struct and not yet in another.
 */
#include "BlockParameters.h"

#include <stdexcept>
#include <string>

namespace
{

// Turns the null that getRawParameterValue gives for an unknown identifier into an exception, so a
// misspelt or removed parameter shows up at construction and not as a null read on the audio
// thread. The pointer belongs to the tree, which must outlive whatever keeps it.
BlockParameters::Raw find(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* raw = tree.getRawParameterValue(id))
        return raw;
    throw std::out_of_range("no parameter \"" + id.toStdString() + "\"");
}

// Builds the identifiers "t0" to "t11" and returns the finished array by value, because the temper
// member is const and has to be initialised in one expression.
std::array<BlockParameters::Raw, 12> findTemperament(juce::AudioProcessorValueTreeState& tree)
{
    std::array<BlockParameters::Raw, 12> raws {};
    for (int pc = 0; pc < 12; ++pc)
        raws[(size_t) pc] = find(tree, "t" + juce::String(pc));
    return raws;
}

} // namespace

// The handles are const, so they can only be set in this initialiser list. A new parameter needs a
// member in the header, an entry here and a line in the read method that uses it. Members are
// initialised in the order the header declares them, whatever the order here; that is harmless
// because each initialiser depends on tree alone. If any lookup throws, no object comes into
// being.
BlockParameters::BlockParameters(juce::AudioProcessorValueTreeState& tree)
    : wave(find(tree, "wave")), pw(find(tree, "pw")), oct(find(tree, "oct")), tune(find(tree, "tune")),
      grain(find(tree, "grain")), drift(find(tree, "drift")), fc(find(tree, "fc")), peak(find(tree, "peak")),
      egInt(find(tree, "egInt")), fbal(find(tree, "fbal")), kbal(find(tree, "kbal")),
      atk(find(tree, "atk")), dec(find(tree, "dec")), sus(find(tree, "sus")), rel(find(tree, "rel")),
      r1f(find(tree, "r1f")), r1l(find(tree, "r1l")), r2f(find(tree, "r2f")), r2l(find(tree, "r2l")),
      r3f(find(tree, "r3f")), r3l(find(tree, "r3l")), amD(find(tree, "amD")), amSrc(find(tree, "amSrc")),
      ensOn(find(tree, "ensOn")), ensI(find(tree, "ensI")), ensS(find(tree, "ensS")), ensSt(find(tree, "ensSt")),
      vca1(find(tree, "vca1")), vol(find(tree, "vol")), mg1f(find(tree, "mg1f")), mg2f(find(tree, "mg2f")),
      mg2d(find(tree, "mg2d")), shf(find(tree, "shf")), shSrc(find(tree, "shSrc")),
      gegD(find(tree, "gegD")), gegA(find(tree, "gegA")), gegR(find(tree, "gegR")), gegAuto(find(tree, "gegAuto")),
      pm1s(find(tree, "pm1s")), pm2s(find(tree, "pm2s")), pwms(find(tree, "pwms")), cm1s(find(tree, "cm1s")),
      cm2s(find(tree, "cm2s")), rm1s(find(tree, "rm1s")), rm2s(find(tree, "rm2s")), v1s(find(tree, "v1s")),
      pm1a(find(tree, "pm1a")), pm2a(find(tree, "pm2a")), pwma(find(tree, "pwma")), cm1a(find(tree, "cm1a")),
      cm2a(find(tree, "cm2a")), rm1a(find(tree, "rm1a")), rm2a(find(tree, "rm2a")), v1a(find(tree, "v1a")),
      revMix(find(tree, "revMix")), revSize(find(tree, "revSize")), wheel(find(tree, "wheel")),
      warm(find(tree, "warm")), hold(find(tree, "hold")), prsCut(find(tree, "prsCut")), temper(findTemperament(tree)),
      arpOn(find(tree, "arpOn")), arpLatch(find(tree, "arpLatch")), arpMode(find(tree, "arpMode")),
      arpRate(find(tree, "arpRate")), arpOct(find(tree, "arpOct")), arpGate(find(tree, "arpGate")),
      arpSwing(find(tree, "arpSwing")), arpBpm(find(tree, "arpBpm")),
      fxEqOn(find(tree, "fxEqOn")), fxEqBass(find(tree, "fxEqBass")), fxEqTreb(find(tree, "fxEqTreb")),
      fxEqLmG(find(tree, "fxEqLmG")), fxEqLmF(find(tree, "fxEqLmF")), fxEqHmG(find(tree, "fxEqHmG")),
      fxEqHmF(find(tree, "fxEqHmF")),
      fxCmpOn(find(tree, "fxCmpOn")), fxCmpAmt(find(tree, "fxCmpAmt")), fxCmpOut(find(tree, "fxCmpOut")),
      fxCmpMix(find(tree, "fxCmpMix")),
      fxDlyOn(find(tree, "fxDlyOn")), fxDlyRegen(find(tree, "fxDlyRegen")), fxDlyFreq(find(tree, "fxDlyFreq")),
      fxDlyReso(find(tree, "fxDlyReso")), fxDlyFlut(find(tree, "fxDlyFlut")), fxDlyMix(find(tree, "fxDlyMix")),
      fxDlySync(find(tree, "fxDlySync")), fxDlyRate(find(tree, "fxDlyRate")), fxDlyTime(find(tree, "fxDlyTime")),
      fxRevOn(find(tree, "fxRevOn")), fxRevRepl(find(tree, "fxRevRepl")), fxRevBright(find(tree, "fxRevBright")),
      fxRevDet(find(tree, "fxRevDet")), fxRevBig(find(tree, "fxRevBig")), fxRevMix(find(tree, "fxRevMix"))
{
}

// Writes into the caller's struct instead of returning a new one, so fields that no parameter
// drives keep their values from before the call. Choices and integers go through rounded, switches
// through isOn, and the rest are copied as they are.
void BlockParameters::readEngine(zt::EngineSettings& s) const noexcept
{
    s.wave = rounded(wave);
    s.pw = value(pw);
    // The parameter counts from 0 but the engine wants a signed shift: 0 gives -1, 1 gives 0, 2
    // gives 1.
    s.octave = rounded(oct) - 1;
    s.tune = value(tune);
    // Runs the opposite way to the parameter: a raw 0 gives 1, and a raw 1 gives 0.
    s.dividerOffset = 1 - rounded(grain);
    s.drift = value(drift);
    s.fc = value(fc);
    s.peak = value(peak);
    s.egInt = value(egInt);
    s.fbal = value(fbal);
    s.kbal = value(kbal);
    s.atk = value(atk);
    s.dec = value(dec);
    s.sus = value(sus);
    s.rel = value(rel);
    s.r1f = value(r1f);
    s.r1l = value(r1l);
    s.r2f = value(r2f);
    s.r2l = value(r2l);
    s.r3f = value(r3f);
    s.r3l = value(r3l);
    s.amD = value(amD);
    s.amSrc = rounded(amSrc);
    s.ensOn = isOn(ensOn);
    s.ensI = value(ensI);
    s.ensS = value(ensS);
    s.ensSt = isOn(ensSt);
    s.vca1 = value(vca1);
    s.vol = value(vol);
    s.mg1f = value(mg1f);
    s.mg2f = value(mg2f);
    s.mg2d = value(mg2d);
    s.shf = value(shf);
    s.shSrc = rounded(shSrc);
    s.gegD = value(gegD);
    s.gegA = value(gegA);
    s.gegR = value(gegR);
    s.gegAuto = isOn(gegAuto);
    s.pm1s = rounded(pm1s);
    s.pm2s = rounded(pm2s);
    s.pwms = rounded(pwms);
    s.cm1s = rounded(cm1s);
    s.cm2s = rounded(cm2s);
    s.rm1s = rounded(rm1s);
    s.rm2s = rounded(rm2s);
    s.v1s = rounded(v1s);
    s.pm1a = value(pm1a);
    s.pm2a = value(pm2a);
    s.pwma = value(pwma);
    s.cm1a = value(cm1a);
    s.cm2a = value(cm2a);
    s.rm1a = value(rm1a);
    s.rm2a = value(rm2a);
    s.v1a = value(v1a);
    s.revMix = value(revMix);
    s.revSize = value(revSize);
    s.wheel = value(wheel);
    s.warm = value(warm);
    // Index 0 is "t0", the C; s.temper must have room for all twelve pitch classes.
    for (size_t pc = 0; pc < temper.size(); ++pc)
        s.temper[pc] = value(temper[pc]);
    s.prsCut = value(prsCut);
}

// Returns a fresh struct by value, so the caller holds a copy that later parameter changes do not
// alter.
zt::ArpSettings BlockParameters::arpSettings() const noexcept
{
    zt::ArpSettings settings;
    settings.on = isOn(arpOn);
    settings.latch = isOn(arpLatch);
    settings.mode = rounded(arpMode);
    settings.rate = rounded(arpRate);
    settings.octaves = rounded(arpOct);
    settings.gate = value(arpGate);
    settings.swing = value(arpSwing);
    settings.bpm = value(arpBpm);
    return settings;
}

// Fields not assigned here keep the defaults of FxSettings, and the caller has to add the host
// tempo before using the result.
zt::FxSettings BlockParameters::fxSettings() const noexcept
{
    zt::FxSettings fx;
    fx.eqOn = isOn(fxEqOn);
    fx.eqBass = value(fxEqBass);
    fx.eqTreb = value(fxEqTreb);
    fx.eqLmG = value(fxEqLmG);
    fx.eqLmF = value(fxEqLmF);
    fx.eqHmG = value(fxEqHmG);
    fx.eqHmF = value(fxEqHmF);
    fx.cmpOn = isOn(fxCmpOn);
    fx.cmpAmt = value(fxCmpAmt);
    fx.cmpOut = value(fxCmpOut);
    fx.cmpMix = value(fxCmpMix);
    fx.dlyOn = isOn(fxDlyOn);
    fx.dlyRegen = value(fxDlyRegen);
    fx.dlyFreq = value(fxDlyFreq);
    fx.dlyReso = value(fxDlyReso);
    fx.dlyFlut = value(fxDlyFlut);
    fx.dlyMix = value(fxDlyMix);
    // The sync switch, the rate choice and the free time are all passed on whatever the switch
    // says; nothing is chosen between them here.
    fx.dlySync = isOn(fxDlySync);
    fx.dlyRate = rounded(fxDlyRate);
    fx.dlyTime = value(fxDlyTime);
    // The same parameter that arpSettings reads as bpm, so the effects and the arpeggiator share
    // one tempo setting.
    fx.arpBpm = value(arpBpm);
    fx.revOn = isOn(fxRevOn);
    fx.revRepl = value(fxRevRepl);
    fx.revBright = value(fxRevBright);
    fx.revDet = value(fxRevDet);
    fx.revBig = value(fxRevBig);
    fx.revMix = value(fxRevMix);
    return fx;
}
