#pragma once

namespace zt
{

// The arpeggiator's panel settings, copied from the parameters once per block. Kept apart from the
// arpeggiator itself (which works on the framework's MIDI buffers) so that the parameter table can
// name its fields without the framework.
struct ArpSettings
{
    bool on = false;
    bool latch = false;
    int mode = 0; // index into arpModeNames
    int rate = 3; // index into rateNames
    int octaves = 1;
    float gate = 0.6f;  // fraction of a step a note sounds
    float swing = 0.0f; // odd steps are delayed by swing x one third of a step
    float bpm = 100.0f; // tempo when the host reports none
};

} // namespace zt
