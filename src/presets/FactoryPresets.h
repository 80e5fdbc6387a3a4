#pragma once

#include <utility>
#include <vector>

namespace zt
{

// One factory sound: the parameters it sets on top of the neutral patch (every parameter at its
// default). Values are in each parameter's own units: a choice index, 0 or 1 for a switch, the
// float itself otherwise.
struct Preset
{
    const char* category;
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

// The 43 factory sounds in program order, built on first use and kept for the program's life.
const std::vector<Preset>& presets();

} // namespace zt
