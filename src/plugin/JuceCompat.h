#pragma once

// The one place where JUCE 7 and JUCE 8 differ for this product. Everything else is written to
// the API both versions share.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#ifndef JUCE_MAJOR_VERSION
 #error "JUCE version macros are missing"
#endif

#define ZO_JUCE8 (JUCE_MAJOR_VERSION >= 8)

namespace zo::compat
{

// A font of the given height with the legacy metrics, so text sizes match across versions.
inline juce::Font makeFont(float height, int styleFlags = juce::Font::plain)
{
#if ZO_JUCE8
    return juce::Font(juce::FontOptions(height, styleFlags).withMetricsKind(juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font(height, styleFlags);
#endif
}

} // namespace zo::compat
