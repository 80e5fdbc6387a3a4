// zo_direct_render OUT PREPARES: plays the host tests' reference phrase (ReferenceSession.h) into
// the instrument driven directly, after PREPARES calls of prepareToPlay, and writes the stereo
// output to OUT as raw 32-bit floats, left channel first. Each prepareToPlay draws fresh
// oscillator phases from the engine's running generator, and a plug-in wrapper prepares as often
// as it likes: the host test asks for several counts and looks for the one its host made.
#include "host/ReferenceSession.h"
#include "mapping/TemporaryHome.h"
#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    TemporaryHome home; // no user's default mapping
    juce::ScopedJuceInitialiser_GUI framework;

    ZTProcessor proc;
    proc.setPlayConfigDetails(0, 2, zotest::sessionSampleRate, zotest::sessionBlockSize);
    for (int i = juce::jmax(1, std::atoi(argv[2])); --i >= 0;)
        proc.prepareToPlay(zotest::sessionSampleRate, zotest::sessionBlockSize);
    if (!zotest::applySessionSettings(proc))
        return 1;
    const auto output = zotest::playSession(proc);

    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!out.openedOk())
        return 1;
    out.setPosition(0);
    out.truncate();
    for (int ch = 0; ch < 2; ++ch)
        out.write(output.getReadPointer(ch), sizeof(float) * (size_t) output.getNumSamples());
    return out.getStatus().wasOk() ? 0 : 1;
}
