/*
 * Finds the neighbour of the current sound on one circular list, factory programs first and user
 * sounds after them.
 */
#include "SoundStepping.h"

namespace ui
{

SoundStep stepFrom(int factoryCount, const juce::StringArray& userSounds, int currentProgram,
                   const juce::String& currentUserSound, int direction)
{
    const int count = factoryCount + userSounds.size();
    if (count <= 0)
        return {};
    const int userIndex = currentUserSound.isEmpty() ? -1 : userSounds.indexOf(currentUserSound);
    const int here =
        userIndex >= 0 ? factoryCount + userIndex : juce::jlimit(0, juce::jmax(0, factoryCount - 1), currentProgram);
    // Adding count keeps a step back from the first entry in range: with 5 sounds, 0 - 1 becomes
    // 4.
    const int next = ((here + direction) % count + count) % count;
    if (next < factoryCount)
        return { false, next, {} };
    return { true, 0, userSounds[next - factoryCount] };
}

} // namespace ui
