/*
 * Finds the known words nearest to a mistyped one and phrases them as a question. Typed text and
 * spellings are reduced to the same plain form and compared by edit distance; candidates within a
 * tolerance that grows with the typed length are ranked, and the best few are kept.
 */
#include "Suggestions.h"

#include <algorithm>

namespace zt::render
{

namespace
{
constexpr std::size_t mostSuggestions = 3;

// Letters and digits only, in lower case: "Delay Time", "delaytime" and "DELAY-TIME" compare equal.
std::string simplified(const juce::String& text)
{
    std::string result;
    for (const auto c : text.toLowerCase())
        if (juce::CharacterFunctions::isLetterOrDigit(c))
            result += static_cast<char>(c);
    return result;
}

// Counts the insertions, deletions and replacements that turn a into b, keeping two rows of the
// table. The swap leaves the newest row in previous, so the result is read there, even when a is
// empty.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
    {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] =
                std::min({ previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::size_t distanceTo(const std::string& typed, const SuggestionCandidate& candidate)
{
    // The largest possible value: a candidate without spellings keeps it and never passes the
    // tolerance.
    auto distance = std::string::npos;
    for (const auto& spelling : candidate.spellings)
    {
        const auto known = simplified(spelling);
        distance = std::min(distance, editDistance(typed, known));
        // "time" is five edits from "delaytime" but counts as one; an exact match keeps its 0.
        if (typed.size() >= 3 && known.find(typed) != std::string::npos)
            distance = std::min<std::size_t>(distance, 1);
    }
    return distance;
}
} // namespace

std::vector<std::string> closestCandidates(const std::string& typedText,
                                           const std::vector<SuggestionCandidate>& candidates)
{
    const auto typed = simplified(juce::String::fromUTF8(typedText.c_str()));
    // Two typed letters allow 1 error, six allow 2 and nine allow 3.
    const std::size_t tolerance = std::max<std::size_t>(1, typed.size() / 3);

    struct Match
    {
        std::size_t distance;
        const std::string* shown;
    };
    std::vector<Match> matches;
    for (const auto& candidate : candidates)
        if (const auto distance = distanceTo(typed, candidate); distance <= tolerance)
            matches.push_back({ distance, &candidate.shown });
    // Stable, so equally close candidates stay in the caller's order.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.distance < b.distance; });

    std::vector<std::string> suggestions;
    for (std::size_t i = 0; i < matches.size() && i < mostSuggestions; ++i)
        suggestions.push_back(*matches[i].shown);
    return suggestions;
}

std::string didYouMean(const std::vector<std::string>& suggestions)
{
    std::string text;
    for (std::size_t i = 0; i < suggestions.size(); ++i)
        text += (i == 0 ? ": did you mean " : i + 1 == suggestions.size() ? " or " : ", ") + suggestions[i];
    return suggestions.empty() ? text : text + "?";
}

} // namespace zt::render
