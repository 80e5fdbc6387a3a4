/*
 * Serves the renderer's program and state options: it resolves and lists factory programs, builds
 * the audition phrase, and moves instrument state to and from files. Users see numbers that start
 * at firstProgramNumber, while the bank is indexed from 0, so the offset is added on the way out
 * and subtracted on the way in. Failed lookups and file operations throw RenderError with a text
 * meant for the user. Nothing is kept between calls.
 */
#include "FactoryPrograms.h"

#include "RenderError.h"
#include "Suggestions.h"
#include "UserSounds.h"

#include "presets/FactoryPresets.h"

#include <cmath>
#include <cstdio>

namespace zt::render
{

// Names are tried before numbers, so a program whose name consisted of digits would win over the
// number.
int findFactoryProgram(const std::string& numberOrName)
{
    const auto& bank = zt::presets();
    const auto typed = juce::String::fromUTF8(numberOrName.c_str());
    // Names in any letter case: "nebbia" is as clear as "Nebbia" (no two names differ only in case).
    for (std::size_t i = 0; i < bank.size(); ++i)
        if (juce::String(bank[i].name).equalsIgnoreCase(typed))
            return static_cast<int>(i);

    // The three-digit limit keeps getIntValue from overflowing. Leading zeros are accepted: "007"
    // is number 7 and returns index 6.
    if (typed.isNotEmpty() && typed.containsOnly("0123456789") && typed.length() <= 3)
        if (const int number = typed.getIntValue(); number >= firstProgramNumber && number <= lastProgramNumber())
            return number - firstProgramNumber;

    std::vector<SuggestionCandidate> names;
    for (const auto& preset : bank)
        names.push_back({ { juce::String::fromUTF8(preset.name) }, preset.name });
    throw RenderError("unknown program '" + numberOrName + "'" + didYouMean(closestCandidates(numberOrName, names))
                      + " (give a number " + std::to_string(firstProgramNumber) + " to "
                      + std::to_string(lastProgramNumber()) + " or a name, see --list-programs)");
}

int lastProgramNumber()
{
    // The index of the last program plus the offset: 43 programs give 42 + 1 = 43.
    return static_cast<int>(zt::presets().size()) - 1 + firstProgramNumber;
}

std::string programListing()
{
    std::string listing;
    const auto& bank = zt::presets();
    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        // snprintf cuts a row at 127 characters, newline included, so categories and names have to
        // stay short.
        char line[128];
        std::snprintf(line, sizeof(line), "%2d  %-18s %s\n", static_cast<int>(i) + firstProgramNumber, bank[i].category,
                      bank[i].name);
        listing += line;
    }
    return listing;
}

// The index is not checked here, so the caller must pass one that lies within the bank.
juce::String programFileName(int program)
{
    const juce::String number = juce::String(program + firstProgramNumber).paddedLeft('0', 2);
    return juce::File::createLegalFileName(number + "-" + zt::presets()[static_cast<std::size_t>(program)].name
                                           + ".wav");
}

EventList auditionPhrase(double sampleRate)
{
    constexpr int channel = 1;
    constexpr juce::uint8 velocity = 100;
    // Rounding rather than truncating keeps the small errors that build up in time += step from
    // moving an event one sample early.
    const auto at = [sampleRate](double seconds)
    { return static_cast<std::int64_t>(std::llround(seconds * sampleRate)); };

    EventList list;
    const int chord[] = { 48, 55, 64, 71 }; // C3 G3 E4 B4: an open major seventh
    const double chordEnd = 3.0;
    for (const int note : chord)
        list.events.push_back({ 0, juce::MidiMessage::noteOn(channel, note, velocity) });
    for (const int note : chord)
        list.events.push_back({ at(chordEnd), juce::MidiMessage::noteOff(channel, note) });

    const int melody[] = { 60, 64, 67, 72, 71, 67, 69, 65, 62, 60 };
    // The melody starts at 3.5 s and its ten steps of 0.3 s end at 6.5 s, which is sample 312000
    // at 48 kHz.
    const double step = 0.3, start = chordEnd + 0.5;
    double time = start;
    for (const int note : melody)
    {
        list.events.push_back({ at(time), juce::MidiMessage::noteOn(channel, note, velocity) });
        // Each note is released after 0.27 s, before the next one starts, so the events are
        // appended in time order and need no sorting.
        list.events.push_back({ at(time + step * 0.9), juce::MidiMessage::noteOff(channel, note) });
        time += step;
    }
    list.endSample = at(time);
    return list;
}

juce::MemoryBlock readStateFile(const std::string& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    juce::MemoryBlock block;
    if (isSoundFile(file))
        block = readSoundFile(file, path);
    else if (!file.existsAsFile() || !file.loadFileAsData(block) || block.isEmpty())
        throw RenderError("cannot read the state file '" + path + "'");
    // The instrument ignores a malformed block without a word; here it deserves one.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    // The null test must come first, as getXmlFromBinary returns null for data it cannot decode.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase("ZO3100"))
        throw RenderError("'" + path + "' is not a ZO-3100 state (write one with --save-state)");
    // The XML served only as a check; the caller gets the bytes as they were read.
    return block;
}

void writeStateFile(juce::AudioProcessor& processor, const std::string& path)
{
    // The processor fills the block before the file is touched. replaceWithData then writes a
    // temporary file and swaps it in, so a failed write does not leave a half-written state.
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!file.replaceWithData(block.getData(), block.getSize()))
        throw RenderError("cannot write the state file '" + path + "'");
}

} // namespace zt::render
