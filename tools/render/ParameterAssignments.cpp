/*
 * Turns id=value settings into parameter changes on a JUCE value tree state. applyAssignments
 * finds the parameter, lets valueOfName translate a textual value into a raw number, has
 * checkValue test range and step, then sends the normalised result. Settings take effect one by
 * one, so when one throws, those before it have already been applied.
 */
#include "ParameterAssignments.h"

#include "ParameterCatalogue.h"
#include "RenderError.h"
#include "Suggestions.h"

#include "arp/Arpeggiator.h"
#include "params/ParameterTable.h"

#include <cmath>
#include <sstream>

namespace zt::render
{

namespace
{
std::string describe(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string unknownIdentifier(const juce::AudioProcessor& processor, const std::string& id)
{
    std::string message = "unknown parameter identifier '" + id + "'";
    return message + didYouMean(closestParameters(processor, id)) + " (see --list-params)";
}

// A choice by its name, in any letter case, or a switch by "on" / "off": the raw value.
double valueOfName(const juce::RangedAudioParameter& parameter, const ParameterAssignment& assignment)
{
    const juce::String name(assignment.valueName);
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
    {
        // The raw value of a choice is its index: with the choices Triangle, Sawtooth, the text
        // "sawtooth" gives 1. The arpeggiator's display names are tried after these, and their
        // index is returned as it is, so they must stay in the same order as the parameter's
        // choices.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase(name))
                return i;
        // The arpeggiator's modes also as the panel writes them, with their accents ("Giù").
        if (assignment.id == "arpMode")
            if (const int shown = zt::Arpeggiator::modeDisplayNames().indexOf(name, true); shown >= 0)
                return shown;
        throw RenderError("'" + assignment.valueName + "' is not a choice of " + assignment.id + ": "
                          + describeValues(parameter));
    }
    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
    {
        if (name.equalsIgnoreCase("on"))
            return 1.0;
        if (name.equalsIgnoreCase("off"))
            return 0.0;
        throw RenderError("bad value '" + assignment.valueName + "' for " + assignment.id + ": give 1 or on, 0 or off");
    }
    // A quantity in the unit the parameter is shown in: "1.2kHz", "-6 dB", "350ms", "off".
    if (const auto* row = zt::params::find(assignment.id))
        if (const auto raw = zt::params::valueFromText(*row, assignment.valueName))
            return *raw;
    throw RenderError("bad value '" + assignment.valueName + "' for parameter " + assignment.id + ": give a number in "
                      + describeValues(parameter) + ", or one with a unit");
}

void checkValue(const ParameterAssignment& assignment, const juce::NormalisableRange<float>& range)
{
    const double start = range.start;
    const double end = range.end;
    // The range bounds are floats: allow their rounding, so fxDlyTime=1.8 is accepted.
    const double slack = 1.0e-6 * std::max(1.0, std::abs(end - start));
    // The slack grows with the span: a range of 0 to 20000 allows 0.02 beyond either end, one of 0
    // to 1 allows 0.000001.
    if (assignment.value < start - slack || assignment.value > end + slack)
        throw RenderError("value " + describe(assignment.value) + " out of range for " + assignment.id + " ("
                          + describe(start) + " to " + describe(end) + ")");

    if (range.interval > 0.0f)
    {
        // Steps are counted from the range's start, not from zero. With start 1 and interval 1,
        // the value 2.5 lies 1.5 steps up, which is 0.5 away from a whole number, and is refused.
        const double steps = (assignment.value - start) / range.interval;
        if (std::abs(steps - std::round(steps)) > 1.0e-6)
            throw RenderError("value " + describe(assignment.value) + " for " + assignment.id
                              + " is not a whole step (steps of " + describe(range.interval) + " from "
                              + describe(start) + ")");
    }
}
} // namespace

void applyAssignments(juce::AudioProcessorValueTreeState& parameters,
                      const std::vector<ParameterAssignment>& assignments)
{
    // Each assignment is copied, so a looked-up number can replace its value without touching the
    // caller's list; after that, named and numeric values go through the same checks.
    for (auto assignment : assignments)
    {
        auto* parameter = parameters.getParameter(assignment.id);
        if (parameter == nullptr)
            throw RenderError(unknownIdentifier(parameters.processor, assignment.id));

        if (!assignment.valueName.empty())
            assignment.value = valueOfName(*parameter, assignment);
        const auto& range = parameter->getNormalisableRange();
        checkValue(assignment, range);
        // checkValue lets a value through that is just past a bound, so it is clamped before the
        // conversion to the 0 to 1 scale.
        const float clamped = range.getRange().clipValue(static_cast<float>(assignment.value));
        parameter->setValueNotifyingHost(parameter->convertTo0to1(clamped));
    }
}

} // namespace zt::render
