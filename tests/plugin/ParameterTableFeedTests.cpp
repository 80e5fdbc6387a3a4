// The settings records built by the loop over the parameter table against the field-by-field copy
// the processor used before the table existed (kept here, unchanged, as the reference): for random
// parameter values every engine, arpeggiator and effect field must come out the same.
#include "plugin/BlockParameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{

// The hand-written copy, reading the tree by identifier.
struct HandWrittenCopy
{
    // Held by reference and read again on each call, so parameter changes show up without
    // rebuilding this object. The tree must outlive it.
    juce::AudioProcessorValueTreeState& tree;

    // The tree keeps the plain, not normalised, value in an atomic. The pointer is dereferenced at
    // once, so the id must exist in the tree.
    float value(const char* id) const { return tree.getRawParameterValue(id)->load(); }
    // lround takes halves away from zero, the same rule the processor's vi() is tested for. Choice
    // indices are stored as floats, so 3.0 becomes 3.
    int rounded(const char* id) const { return (int) std::lround(value(id)); }
    bool isOn(const char* id) const { return value(id) > 0.5f; }

    // Fills the caller's record in place. hold, modWheel and pitchBend are not written here and
    // keep whatever the caller had in them.
    void readEngine(zt::EngineSettings& s) const
    {
        s.wave = rounded("wave");
        s.pw = value("pw");
        // The choice index 0, 1, 2 (16', 8', 4') becomes an octave shift of -1, 0, +1.
        s.octave = rounded("oct") - 1;
        s.tune = value("tune");
        // The direction is reversed here: Fine (0) gives +1, Standard (1) gives 0 and Coarse (2)
        // gives -1.
        s.dividerOffset = 1 - rounded("grain");
        s.drift = value("drift");
        s.fc = value("fc");
        s.peak = value("peak");
        s.egInt = value("egInt");
        s.fbal = value("fbal");
        s.kbal = value("kbal");
        s.atk = value("atk");
        s.dec = value("dec");
        s.sus = value("sus");
        s.rel = value("rel");
        s.r1f = value("r1f");
        s.r1l = value("r1l");
        s.r2f = value("r2f");
        s.r2l = value("r2l");
        s.r3f = value("r3f");
        s.r3l = value("r3l");
        s.amD = value("amD");
        s.amSrc = rounded("amSrc");
        s.ensOn = isOn("ensOn");
        s.ensI = value("ensI");
        s.ensS = value("ensS");
        s.ensSt = isOn("ensSt");
        s.vca1 = value("vca1");
        s.vol = value("vol");
        s.mg1f = value("mg1f");
        s.mg2f = value("mg2f");
        s.mg2d = value("mg2d");
        s.shf = value("shf");
        s.shSrc = rounded("shSrc");
        s.gegD = value("gegD");
        s.gegA = value("gegA");
        s.gegR = value("gegR");
        s.gegAuto = isOn("gegAuto");
        s.pm1s = rounded("pm1s");
        s.pm2s = rounded("pm2s");
        s.pwms = rounded("pwms");
        s.cm1s = rounded("cm1s");
        s.cm2s = rounded("cm2s");
        s.rm1s = rounded("rm1s");
        s.rm2s = rounded("rm2s");
        s.v1s = rounded("v1s");
        s.pm1a = value("pm1a");
        s.pm2a = value("pm2a");
        s.pwma = value("pwma");
        s.cm1a = value("cm1a");
        s.cm2a = value("cm2a");
        s.rm1a = value("rm1a");
        s.rm2a = value("rm2a");
        s.v1a = value("v1a");
        s.revMix = value("revMix");
        s.revSize = value("revSize");
        s.wheel = value("wheel");
        s.warm = value("warm");
        // The identifiers run from "t0" to "t11". The temporary string lives until the end of the
        // full expression, so its c_str() stays valid during the lookup.
        for (int pc = 0; pc < 12; ++pc)
            s.temper[(size_t) pc] = value(("t" + std::to_string(pc)).c_str());
        s.prsCut = value("prsCut");
    }

    zt::ArpSettings arpSettings() const
    {
        zt::ArpSettings settings;
        settings.on = isOn("arpOn");
        settings.latch = isOn("arpLatch");
        // Mode and rate travel as indices into the arpeggiator's name lists, so reordering those
        // lists would change what a stored value means.
        settings.mode = rounded("arpMode");
        settings.rate = rounded("arpRate");
        settings.octaves = rounded("arpOct");
        settings.gate = value("arpGate");
        settings.swing = value("arpSwing");
        settings.bpm = value("arpBpm");
        return settings;
    }

    // Starts from a default record and leaves hostBpm at its initial value, as no parameter is
    // read for it.
    zt::FxSettings fxSettings() const
    {
        zt::FxSettings fx;
        fx.eqOn = isOn("fxEqOn");
        fx.eqBass = value("fxEqBass");
        fx.eqTreb = value("fxEqTreb");
        fx.eqLmG = value("fxEqLmG");
        fx.eqLmF = value("fxEqLmF");
        fx.eqHmG = value("fxEqHmG");
        fx.eqHmF = value("fxEqHmF");
        fx.cmpOn = isOn("fxCmpOn");
        fx.cmpAmt = value("fxCmpAmt");
        fx.cmpOut = value("fxCmpOut");
        fx.cmpMix = value("fxCmpMix");
        fx.dlyOn = isOn("fxDlyOn");
        fx.dlyRegen = value("fxDlyRegen");
        fx.dlyFreq = value("fxDlyFreq");
        fx.dlyReso = value("fxDlyReso");
        fx.dlyFlut = value("fxDlyFlut");
        fx.dlyMix = value("fxDlyMix");
        fx.dlySync = isOn("fxDlySync");
        fx.dlyRate = rounded("fxDlyRate");
        fx.dlyTime = value("fxDlyTime");
        // The arpeggiator's tempo parameter feeds this record as well as arpSettings(), so one
        // change must show in both.
        fx.arpBpm = value("arpBpm");
        fx.revOn = isOn("fxRevOn");
        fx.revRepl = value("fxRevRepl");
        fx.revBright = value("fxRevBright");
        fx.revDet = value("fxRevDet");
        fx.revBig = value("fxRevBig");
        fx.revMix = value("fxRevMix");
        return fx;
    }
};

// Every field of the three records, compared one by one.
void expectSameEngine(const zt::EngineSettings& a, const zt::EngineSettings& b, int trial)
{
// Expects a, b and trial to be in scope under those names, and is shared by the three comparison
// functions until the #undef in the last. The field name is turned into text for the message.
// EXPECT does not stop the test, so one run lists every differing field. Floats are compared
// exactly, since both sides should carry over the same stored value.
#define ZO_SAME(field) EXPECT_EQ(a.field, b.field) << #field << " in trial " << trial
    ZO_SAME(wave);
    ZO_SAME(pw);
    ZO_SAME(octave);
    ZO_SAME(tune);
    ZO_SAME(dividerOffset);
    ZO_SAME(drift);
    ZO_SAME(fc);
    ZO_SAME(peak);
    ZO_SAME(egInt);
    ZO_SAME(fbal);
    ZO_SAME(kbal);
    ZO_SAME(atk);
    ZO_SAME(dec);
    ZO_SAME(sus);
    ZO_SAME(rel);
    ZO_SAME(hold);
    ZO_SAME(r1f);
    ZO_SAME(r1l);
    ZO_SAME(r2f);
    ZO_SAME(r2l);
    ZO_SAME(r3f);
    ZO_SAME(r3l);
    ZO_SAME(amD);
    ZO_SAME(amSrc);
    ZO_SAME(ensOn);
    ZO_SAME(ensI);
    ZO_SAME(ensS);
    ZO_SAME(ensSt);
    ZO_SAME(vca1);
    ZO_SAME(vol);
    ZO_SAME(mg1f);
    ZO_SAME(mg2f);
    ZO_SAME(mg2d);
    ZO_SAME(shf);
    ZO_SAME(shSrc);
    ZO_SAME(gegD);
    ZO_SAME(gegA);
    ZO_SAME(gegR);
    ZO_SAME(gegAuto);
    ZO_SAME(pm1s);
    ZO_SAME(pm2s);
    ZO_SAME(pwms);
    ZO_SAME(cm1s);
    ZO_SAME(cm2s);
    ZO_SAME(rm1s);
    ZO_SAME(rm2s);
    ZO_SAME(v1s);
    ZO_SAME(pm1a);
    ZO_SAME(pm2a);
    ZO_SAME(pwma);
    ZO_SAME(cm1a);
    ZO_SAME(cm2a);
    ZO_SAME(rm1a);
    ZO_SAME(rm2a);
    ZO_SAME(v1a);
    ZO_SAME(revMix);
    ZO_SAME(revSize);
    ZO_SAME(wheel);
    ZO_SAME(warm);
    ZO_SAME(temper);
    ZO_SAME(prsCut);
    // The reference never writes these two, so they are equal only if the table's loop leaves them
    // alone as well.
    ZO_SAME(modWheel);
    ZO_SAME(pitchBend);
}

void expectSameArp(const zt::ArpSettings& a, const zt::ArpSettings& b, int trial)
{
    ZO_SAME(on);
    ZO_SAME(latch);
    ZO_SAME(mode);
    ZO_SAME(rate);
    ZO_SAME(octaves);
    ZO_SAME(gate);
    ZO_SAME(swing);
    ZO_SAME(bpm);
}

void expectSameFx(const zt::FxSettings& a, const zt::FxSettings& b, int trial)
{
    ZO_SAME(eqOn);
    ZO_SAME(eqBass);
    ZO_SAME(eqTreb);
    ZO_SAME(eqLmG);
    ZO_SAME(eqLmF);
    ZO_SAME(eqHmG);
    ZO_SAME(eqHmF);
    ZO_SAME(cmpOn);
    ZO_SAME(cmpAmt);
    ZO_SAME(cmpOut);
    ZO_SAME(cmpMix);
    ZO_SAME(dlyOn);
    ZO_SAME(dlyRegen);
    ZO_SAME(dlyFreq);
    ZO_SAME(dlyReso);
    ZO_SAME(dlyFlut);
    ZO_SAME(dlyMix);
    ZO_SAME(dlySync);
    ZO_SAME(dlyRate);
    ZO_SAME(dlyTime);
    ZO_SAME(arpBpm);
    // Not written by the reference either: this catches a table entry that lands in the host tempo
    // by mistake.
    ZO_SAME(hostBpm);
    ZO_SAME(revOn);
    ZO_SAME(revRepl);
    ZO_SAME(revBright);
    ZO_SAME(revDet);
    ZO_SAME(revBig);
    ZO_SAME(revMix);
#undef ZO_SAME
}

// Each trial moves every parameter, builds the records both ways from the same tree and compares
// them. A field fed from the wrong parameter, or converted differently, shows up as soon as the
// random values make the two results differ.
TEST(ParameterTableFeed, EqualsTheHandWrittenCopyForRandomValues)
{
    ZTProcessor proc;
    // Both readers are built once, before any value changes, so the table must follow the live
    // parameters and not a copy taken at construction.
    const BlockParameters table(proc.apvts);
    const HandWrittenCopy reference { proc.apvts };
    // The fixed seed repeats the same sequence on every run, so a failure reported for a given
    // trial can be reproduced.
    std::mt19937 random(2027);
    std::uniform_real_distribution<float> normalised(0.0f, 1.0f);

    for (int trial = 0; trial < 50; ++trial)
    {
        // Values are drawn in the normalised 0..1 scale, so one distribution suits every parameter
        // whatever its range; each converts the number to its own scale.
        for (auto* parameter : proc.getParameters())
            parameter->setValueNotifyingHost(normalised(random));

        // Fresh records for each trial, so a field that one reader fails to write cannot keep a
        // matching value from the trial before.
        zt::EngineSettings fromTable, fromReference;
        table.readEngine(fromTable);
        reference.readEngine(fromReference);
        fromTable.hold = fromReference.hold; // the processor's own, with the pedal
        expectSameEngine(fromTable, fromReference, trial);
        expectSameArp(table.arpSettings(), reference.arpSettings(), trial);
        expectSameFx(table.fxSettings(), reference.fxSettings(), trial);
        // The pedal parameter is compared here, because the copied hold field above can no longer
        // differ.
        EXPECT_EQ(table.holdOn(), reference.isOn("hold"));
    }
}

} // namespace
