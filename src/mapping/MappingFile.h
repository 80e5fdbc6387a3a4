#pragma once

#include <juce_core/juce_core.h>

namespace zt
{

class ControllerTable;

// The per-user default mapping file, "Application Support/ZO-3100/midimap.xml" under the user's
// application-data directory: every new instance starts from the assignments kept there.
juce::File defaultMappingFile();

// Replaces the table from a mapping file (whatever its root tag). False, with the table
// untouched, when the file is missing, a folder or not XML.
bool loadMappingFile(const juce::File& file, ControllerTable& table);

// Writes the table. The text goes to a temporary file beside the target that then replaces it,
// so a failed write never leaves a truncated file in place of a good one.
bool saveMappingFile(const juce::File& file, const ControllerTable& table);

} // namespace zt
