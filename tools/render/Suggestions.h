#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace zt::render
{

// One thing a mistyped word may have meant: the spellings it is known by (an identifier and a
// name, say) and how a suggestion shows it ("fc (Cutoff)").
struct SuggestionCandidate
{
    std::vector<juce::String> spellings;
    std::string shown;
};

// The few candidates closest to what was typed, best first (letter case, blanks and punctuation
// ignored): within one typing error for a short word, about one in three letters for a longer
// one; a spelling that merely contains a typed word of three letters or more counts as one error.
// Empty when none is close.
std::vector<std::string> closestCandidates(const std::string& typed,
                                           const std::vector<SuggestionCandidate>& candidates);

// ": did you mean a, b or c?" for the suggestions, or "" for none.
std::string didYouMean(const std::vector<std::string>& suggestions);

} // namespace zt::render
