#pragma once

// The one place where JUCE 7 and JUCE 8 differ for this product. Everything else is written to
// the API both versions share.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#ifndef JUCE_MAJOR_VERSION
#error "JUCE version macros are missing"
#endif

#define ZO_JUCE8 (JUCE_MAJOR_VERSION >= 8)

#if JUCE_LINUX || JUCE_WINDOWS
namespace juce
{
#if ZO_JUCE8
namespace detail
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}
#else
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
#endif
} // namespace juce
#endif

namespace zo::compat
{

#if ZO_JUCE8
using FontOptions = juce::FontOptions;

// JUCE 8 measures a font's height with new ("portable") metrics by default; the legacy metrics
// draw the same height at the size JUCE 7 does, so the panel looks alike on both.
inline juce::Font makeFont(const FontOptions& options)
{
    return juce::Font(options.withMetricsKind(juce::TypefaceMetricsKind::legacy));
}

inline float stringWidth(const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth(font, text);
}
#else
// JUCE 7 has no FontOptions: a stand-in with the part of its interface this product uses, so
// the code that builds fonts reads the same on both.
class FontOptions
{
public:
    explicit FontOptions(float fontHeight) : height(fontHeight) {}
    FontOptions(float fontHeight, int fontStyleFlags) : height(fontHeight), styleFlags(fontStyleFlags) {}

    [[nodiscard]] FontOptions withHeight(float x) const
    {
        auto o = *this;
        o.height = x;
        return o;
    }
    float getHeight() const noexcept { return height; }

private:
    friend juce::Font makeFont(const FontOptions&);
    float height;
    int styleFlags = juce::Font::plain;
};

inline juce::Font makeFont(const FontOptions& options)
{
    return juce::Font(options.height, options.styleFlags);
}

inline float stringWidth(const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat(text);
}
#endif

// A font of the given height with the legacy metrics, so text sizes match across versions.
inline juce::Font makeFont(float height, int styleFlags = juce::Font::plain)
{
    return makeFont(FontOptions(height, styleFlags));
}

#if JUCE_LINUX || JUCE_WINDOWS
// Runs the messages waiting on the message thread's queue, without blocking: tests drive async
// calls and modal callbacks with it, since modal loops are not compiled in. Returns how many
// were run (at most `limit`, so a busy timer cannot keep it going).
namespace detail
{
inline bool dispatchOne()
{
#if ZO_JUCE8
    return juce::detail::dispatchNextMessageOnSystemQueue(true);
#else
    return juce::dispatchNextMessageOnSystemQueue(true);
#endif
}
} // namespace detail

inline int dispatchPendingMessages(int limit = 1000)
{
    int count = 0;
    while (count < limit && detail::dispatchOne())
        ++count;
    return count;
}
#endif

} // namespace zo::compat
