/*
 * Builds the texts that describe a processor's parameters to the user: the full listing, the
 * values one parameter accepts, and near matches for a mistyped identifier. The listing and the
 * near matches both walk rangedParameters, so they cover the same set. Choices and switches are
 * picked out by dynamic_cast before the general range code is reached, and a row found in
 * zt::params adds display units.
 */
#include "ParameterCatalogue.h"

#include "Suggestions.h"

#include "params/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace zt::render
{

namespace
{
// Parameters that are not RangedAudioParameter are left out, since the texts here need a range.
// The pointers still belong to the processor and must not be used after it is gone.
std::vector<const juce::RangedAudioParameter*> rangedParameters(const juce::AudioProcessor& processor)
{
    std::vector<const juce::RangedAudioParameter*> list;
    for (const auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter))
            list.push_back(ranged);
    return list;
}

std::string number(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The default in the parameter's own units, with the choice's name where it has one and its
// text in display units where it is a quantity.
std::string describeDefault(const juce::RangedAudioParameter& parameter)
{
    // getDefaultValue is on the normalised 0 to 1 scale, so it is converted to raw units first.
    // For a choice the raw value is the index, held as a float and therefore rounded before the
    // lookup.
    const float raw = parameter.convertFrom0to1(parameter.getDefaultValue());
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
        return number(raw) + " (" + choice->choices[juce::roundToInt(raw)].toStdString() + ")";
    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
        return raw > 0.5f ? "1 (on)" : "0 (off)";
    if (const auto* row = zt::params::find(parameter.paramID.toStdString()))
        return number(raw) + " (" + zt::params::valueText(*row, raw) + ")";
    return number(raw);
}
} // namespace

std::string describeValues(const juce::RangedAudioParameter& parameter)
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
    {
        std::string text;
        for (int i = 0; i < choice->choices.size(); ++i)
            text += (i > 0 ? ", " : "") + std::to_string(i) + " " + choice->choices[i].toStdString();
        return text;
    }
    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
        return "0 off, 1 on";

    const auto& range = parameter.getNormalisableRange();
    std::string text = number(range.start) + " to " + number(range.end);
    if (dynamic_cast<const juce::AudioParameterInt*>(&parameter) != nullptr)
        text += ", whole numbers";
    else if (range.interval > 0.0f)
        text += " in steps of " + number(range.interval);

    // The same span as the panel and the host show it, which --set also takes: "fc=1.2kHz".
    std::string shown;
    if (const auto* row = zt::params::find(parameter.paramID.toStdString()))
        shown = zt::params::valueText(*row, range.start) + " to " + zt::params::valueText(*row, range.end);
    // A skew of 1 is linear, so its midpoint would tell the reader nothing. With a range of 0 to
    // 100 and a skew of 0.5, the middle of the control gives 0.5 squared of the span, shown as "25
    // at mid-travel".
    if (std::abs(range.skew - 1.0f) > 1.0e-6f)
        shown += (shown.empty() ? "" : ", ") + number(range.convertFrom0to1(0.5f)) + " at mid-travel";
    if (!shown.empty())
        text += " (" + shown + ")";
    return text;
}

std::string parameterListing(const juce::AudioProcessor& processor)
{
    std::string listing = "  #  ID          Name                     Values, default\n";
    int position = 1;
    for (const auto* parameter : rangedParameters(processor))
    {
        char start[96];
        // The widths add up to 42 characters, where the header puts its values column, so change
        // both together. A longer identifier is not cut but pushes the rest to the right; snprintf
        // cuts the whole prefix at 95 bytes.
        std::snprintf(start, sizeof(start), "%3d  %-11s %-24s ", position++, parameter->paramID.toRawUTF8(),
                      parameter->name.toRawUTF8());
        listing += start + describeValues(*parameter) + "; default " + describeDefault(*parameter) + "\n";
    }
    return listing;
}

std::vector<std::string> closestParameters(const juce::AudioProcessor& processor, const std::string& unknownId)
{
    std::vector<SuggestionCandidate> candidates;
    // Both the identifier and the name can match, while the joined text is what the user gets to
    // read.
    for (const auto* parameter : rangedParameters(processor))
        candidates.push_back({ { parameter->paramID, parameter->name },
                               parameter->paramID.toStdString() + " (" + parameter->name.toStdString() + ")" });
    return closestCandidates(unknownId, candidates);
}

} // namespace zt::render
