#include "Logo.h"

#include "ZTLogoData.h"

DIRuzeraLogo::DIRuzeraLogo()
    : image(juce::ImageCache::getFromMemory(ZTLogoData::studio_logo_png, ZTLogoData::studio_logo_pngSize))
{
    // A picture in the title bar: clicks pass through to the panel beneath.
    setInterceptsMouseClicks(false, false);
}

void DIRuzeraLogo::paint(juce::Graphics& g)
{
    if (! image.isValid())
        return;
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImageWithin(image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}

juce::Rectangle<int> DIRuzeraLogo::boundsInEditor(int editorWidth, int editorHeight) const
{
    if (! image.isValid())
        return {};
    const double height = heightFraction * editorWidth;
    const double width = image.getWidth() * height / image.getHeight();
    return { juce::roundToInt(xFraction * editorWidth), juce::roundToInt(yFraction * editorHeight),
             juce::roundToInt(width), juce::roundToInt(height) };
}

void DIRuzeraLogo::placeInEditor(int editorWidth, int editorHeight)
{
    if (! image.isValid())
        return;
    setBounds(boundsInEditor(editorWidth, editorHeight));
    toFront(false);
}
