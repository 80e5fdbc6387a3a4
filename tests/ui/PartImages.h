#pragma once

#include "plugin/JuceCompat.h"

#include <algorithm>
#include <cstdlib>

// Pixel probes for the editor's parts: a part drawn into an image on the panel's ground, and
// colour comparisons with a tolerance for anti-aliasing and rounding.
namespace part_images
{

// The component as it paints itself, over an opaque ground colour, one pixel per design pixel.
inline juce::Image render(juce::Component& component, juce::Colour ground)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(ground);
    component.paintEntireComponent(g, false);
    return image;
}

// Largest difference of the RGB bytes.
inline int distance(juce::Colour a, juce::Colour b)
{
    return std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()) });
}

// `top` at opacity `alpha` painted over the opaque `below`.
inline juce::Colour over(juce::Colour below, juce::Colour top, float alpha)
{
    return below.interpolatedWith(top.withAlpha(1.0f), alpha);
}

inline juce::Colour at(const juce::Image& image, float x, float y)
{
    return image.getPixelAt(juce::roundToInt(x - 0.5f), juce::roundToInt(y - 0.5f));
}

} // namespace part_images
