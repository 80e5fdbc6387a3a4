// PANIC (the editor's button) and controller 120 stop everything: the output fades to silence
// within about 20 ms without a click, and nothing rings on afterwards — no key, no hall, no
// ensemble, no effect tail, no latched arpeggio, no held pedal. Controller 123 only releases.
#include "ProcessorFixture.h"

#include <functional>

namespace
{

using Engine = zt::Engine;

struct Panic : ProcessorFixture
{
    // A sound that rings on by every means it has: a chord held by the pedal and latched in
    // the arpeggiator, the hall and the ensemble, a tape delay that regenerates fully and the
    // reverb.
    void playSomethingThatWillNotStop()
    {
        for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> { { "revMix", 1.0f },
                                                                                       { "revSize", 1.0f },
                                                                                       { "ensOn", 1.0f },
                                                                                       { "rel", 1.0f },
                                                                                       { "fxDlyOn", 1.0f },
                                                                                       { "fxDlyRegen", 1.0f },
                                                                                       { "fxDlyMix", 0.5f },
                                                                                       { "fxRevOn", 1.0f },
                                                                                       { "fxRevMix", 0.5f },
                                                                                       { "fxRevRepl", 1.0f },
                                                                                       { "arpOn", 1.0f },
                                                                                       { "arpLatch", 1.0f } })
            set(id, value);
        juce::MidiBuffer midi;
        midi.addEvent(cc(64, 127), 0);
        for (int note : { 48, 52, 55, 59 })
            midi.addEvent(on(note), 0);
        run(midi);
        for (int b = 0; b < 100; ++b) // a second
            run();
    }

    static float peak(const juce::AudioBuffer<float>& b, int from = 0)
    {
        float p = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            p = std::max(p, b.getMagnitude(ch, from, b.getNumSamples() - from));
        return p;
    }
};

TEST_F(Panic, ThePanicButtonAndController120FadeEverythingOutAndClearIt)
{
    const int fadeSamples = (int) (ZTProcessor::panicFadeSeconds * sampleRate);
    struct Trigger
    {
        const char* name;
        std::function<juce::MidiBuffer(ZTProcessor&)> start;
    };
    const Trigger triggers[] = {
        { "PANIC",
          [](ZTProcessor& p)
          {
              p.allNotesOffRequest = true;
              return juce::MidiBuffer();
          } },
        { "controller 120", [](ZTProcessor&) { return one(cc(120, 0, 5)); } },
    };
    for (const auto& trigger : triggers)
    {
        SCOPED_TRACE(trigger.name);
        proc.prepareToPlay(sampleRate, blockSize);
        playSomethingThatWillNotStop();
        float before = 0.0f;
        for (int b = 0; b < 20; ++b)
            before = std::max(before, peak(run()));
        ASSERT_GT(before, 0.05f);

        // The fade: never louder than a straight line from the level before down to zero.
        auto fade = run(trigger.start(proc));
        for (int block = 0; block * blockSize < fadeSamples; ++block)
        {
            if (block > 0)
                fade = run();
            for (int i = 0; i < blockSize; ++i)
            {
                const int n = block * blockSize + i;
                const float ceiling = before * std::max(0.0f, 1.0f - (float) n / (float) fadeSamples) + 1.0e-6f;
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_LE(std::abs(fade.getSample(ch, i)), ceiling) << "sample " << n << " of the fade";
            }
        }

        // Then silence, for good: the hall, the delay's regeneration and the latched arpeggio
        // are gone, and the pedal no longer holds.
        for (int b = 0; b < 200; ++b)
            ASSERT_LT(peak(run()), 1.0e-6f) << "block " << b << " after the fade";
        EXPECT_FALSE(proc.engine.anyGate());
        for (int k = 0; k < Engine::numKeys; ++k)
            EXPECT_EQ(stage(k), Engine::envIdle) << "key " << k;
        EXPECT_TRUE(proc.arp.pool.empty());

        set("arpOn", 0.0f);
        run(one(on(60)));
        run(one(off(60)));
        EXPECT_EQ(stage(24), Engine::envRelease) << "the sustain pedal is forgotten";
    }
}

TEST_F(Panic, TheHoldSwitchStaysAsItIs)
{
    set("hold", 1.0f);
    run(one(on(60)));
    proc.allNotesOffRequest = true;
    for (int b = 0; b < 4; ++b) // past the fade
        run();
    EXPECT_TRUE(proc.isOn("hold"));
    run(one(on(62)));
    run(one(off(62)));
    EXPECT_TRUE(stage(26) == Engine::envAttack || stage(26) == Engine::envDecay) << "hold still keeps released keys";
}

TEST_F(Panic, Controller123OnlyReleasesTheKeys)
{
    set("revMix", 1.0f);
    set("revSize", 1.0f);
    run(one(on(60)));
    for (int b = 0; b < 50; ++b)
        run();
    run(one(cc(123, 0)));
    EXPECT_EQ(stage(24), Engine::envRelease);
    // The release and the hall ring on.
    for (int b = 0; b < 5; ++b)
        EXPECT_GT(peak(run()), 1.0e-3f) << "block " << b << " after controller 123";
}

} // namespace
