#include "mapping/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    // Every processor loads the user's default controller mapping when it is made: the whole
    // test process gets a home of its own, so no test ever sees (or writes) the real one.
    TemporaryHome home;
    // The parameter tree uses timers and async updaters: it needs the message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
