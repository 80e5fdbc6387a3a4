#pragma once

#include <juce_core/juce_core.h>

namespace ui
{

// Where "<" and ">" beside the program box lead: through the factory sounds, then the user's
// own sounds in the SUONI menu's order, and round again.
struct SoundStep
{
    bool userSound = false;
    int program = 0;   // the factory program, when not a user sound
    juce::String name; // the user sound's file name, when one
};

// The sound `direction` (+1 or -1) steps away from the current one. The current one is the user
// sound `currentUserSound` when it is among `userSounds`, otherwise factory program
// `currentProgram`.
SoundStep stepFrom(int factoryCount, const juce::StringArray& userSounds, int currentProgram,
                   const juce::String& currentUserSound, int direction);

} // namespace ui
