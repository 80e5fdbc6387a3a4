#include "ParameterCatalogue.h"

#include "params/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace zt::render
{

namespace
{
    constexpr std::size_t mostSuggestions = 3;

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
        const float raw = parameter.convertFrom0to1(parameter.getDefaultValue());
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
            return number(raw) + " (" + choice->choices[juce::roundToInt(raw)].toStdString() + ")";
        if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
            return raw > 0.5f ? "1 (on)" : "0 (off)";
        if (const auto* row = zt::params::find(parameter.paramID.toStdString()))
            return number(raw) + " (" + zt::params::valueText(*row, raw) + ")";
        return number(raw);
    }

    // Letters and digits only, in lower case: "Delay Time", "delaytime" and "DELAY-TIME" compare equal.
    std::string simplified(const juce::String& text)
    {
        std::string result;
        for (const auto c : text.toLowerCase())
            if (juce::CharacterFunctions::isLetterOrDigit(c))
                result += static_cast<char>(c);
        return result;
    }

    std::size_t editDistance(const std::string& a, const std::string& b)
    {
        std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j)
            previous[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
        {
            current[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j)
                current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });
            std::swap(previous, current);
        }
        return previous[b.size()];
    }

    // How far a typed identifier is from a parameter; a name that merely contains what was typed
    // ("reverb" in "Reverb Mix") counts as one typing error.
    std::size_t distanceTo(const std::string& typed, const juce::RangedAudioParameter& parameter)
    {
        const auto id = simplified(parameter.paramID);
        const auto name = simplified(parameter.name);
        std::size_t distance = std::min(editDistance(typed, id), editDistance(typed, name));
        if (typed.size() >= 3 && (name.find(typed) != std::string::npos || id.find(typed) != std::string::npos))
            distance = std::min<std::size_t>(distance, 1);
        return distance;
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
    if (std::abs(range.skew - 1.0f) > 1.0e-6f)
        shown += (shown.empty() ? "" : ", ") + number(range.convertFrom0to1(0.5f)) + " at mid-travel";
    if (! shown.empty())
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
        std::snprintf(start, sizeof(start), "%3d  %-11s %-24s ", position++, parameter->paramID.toRawUTF8(),
                      parameter->name.toRawUTF8());
        listing += start + describeValues(*parameter) + "; default " + describeDefault(*parameter) + "\n";
    }
    return listing;
}

std::vector<std::string> closestParameters(const juce::AudioProcessor& processor, const std::string& unknownId)
{
    const auto typed = simplified(unknownId);
    // One typing error in a short word, about one in three letters in a longer one.
    const std::size_t tolerance = std::max<std::size_t>(1, typed.size() / 3);

    struct Candidate
    {
        std::size_t distance;
        int position;
        std::string text;
    };
    std::vector<Candidate> candidates;
    int position = 0;
    for (const auto* parameter : rangedParameters(processor))
    {
        const auto distance = distanceTo(typed, *parameter);
        if (distance <= tolerance)
            candidates.push_back({ distance, position, parameter->paramID.toStdString() + " (" + parameter->name.toStdString() + ")" });
        ++position;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });

    std::vector<std::string> suggestions;
    for (std::size_t i = 0; i < candidates.size() && i < mostSuggestions; ++i)
        suggestions.push_back(candidates[i].text);
    return suggestions;
}

} // namespace zt::render
