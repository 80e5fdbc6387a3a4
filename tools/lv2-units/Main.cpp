// Prints, for every parameter whose raw value is a quantity in a unit, its identifier and its LV2
// unit ("fxEqBass db"), one a line, from the parameter table. The LV2 bundle's post-build step
// writes these units into the description, so an LV2 host labels the values the plug-in shows.
#include "params/ParameterTable.h"

#include <cstdio>

int main()
{
    for (const auto& row : zt::params::table())
        if (const char* unit = zt::params::lv2Unit(row))
            std::printf("%s %s\n", row.id, unit);
    return 0;
}
