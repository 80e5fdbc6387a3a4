#include "Logo.h"

#include "ZTLogoData.h"

// Decoded here rather than through the framework's image cache: the cache's purge timer would
// still be running when a host unloads the plug-in right after closing the editor, and the cache
// is then torn down off the message thread.
struct DIRuzeraLogo::Decoded
{
    const juce::Image image =
        juce::ImageFileFormat::loadFrom(ZTLogoData::studio_logo_png, (size_t) ZTLogoData::studio_logo_pngSize);
};

DIRuzeraLogo::DIRuzeraLogo() : image(decoded->image)
{
    // A picture in the title bar: clicks pass through to the panel beneath.
    setInterceptsMouseClicks(false, false);
}

DIRuzeraLogo::~DIRuzeraLogo() = default;

void DIRuzeraLogo::paint(juce::Graphics& g)
{
    if (!image.isValid())
        return;
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImageWithin(image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}

juce::Rectangle<int> DIRuzeraLogo::boundsInEditor(int editorWidth, int editorHeight) const
{
    if (!image.isValid())
        return {};
    const double height = heightFraction * editorWidth;
    const double width = image.getWidth() * height / image.getHeight();
    return { juce::roundToInt(xFraction * editorWidth), juce::roundToInt(yFraction * editorHeight),
             juce::roundToInt(width), juce::roundToInt(height) };
}

void DIRuzeraLogo::placeInEditor(int editorWidth, int editorHeight)
{
    if (!image.isValid())
        return;
    setBounds(boundsInEditor(editorWidth, editorHeight));
    toFront(false);
}

void DIRuzeraLogo::placeOver(juce::Rectangle<int> panelArea)
{
    if (!image.isValid())
        return;
    setBounds(boundsInEditor(panelArea.getWidth(), panelArea.getHeight()) + panelArea.getPosition());
    toFront(false);
}
