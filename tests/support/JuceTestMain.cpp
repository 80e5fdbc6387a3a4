#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test process that touches JUCE needs the message manager: the parameter tree uses
// timers and async updaters.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
