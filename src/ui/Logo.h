#pragma once

#include "plugin/JuceCompat.h"

// The product logo in the title bar: the embedded PNG, scaled uniformly and centred in the
// component. The editor places it from its own size with placeInEditor.
class DIRuzeraLogo : public juce::Component
{
public:
    // Placement as fractions of the editor: x and y of the top-left corner, and the height
    // (a fraction of the editor's width, so the logo scales with the panel).
    static constexpr double xFraction = 0.33;
    static constexpr double yFraction = 0.02;
    static constexpr double heightFraction = 0.028;

    DIRuzeraLogo();
    ~DIRuzeraLogo() override;

    void paint(juce::Graphics& g) override;

    // Sets the bounds for an editor of this size and brings the logo to the front without
    // taking focus; does nothing when the image could not be decoded.
    void placeInEditor(int editorWidth, int editorHeight);
    // The same for a panel drawn in `panelArea` of the editor.
    void placeOver(juce::Rectangle<int> panelArea);

    // The bounds placeInEditor gives (empty when the image is invalid).
    juce::Rectangle<int> boundsInEditor(int editorWidth, int editorHeight) const;

    const juce::Image& getImage() const noexcept { return image; }

private:
    // The decoded image, shared by all logos and decoded once while any of them exists.
    struct Decoded;
    juce::SharedResourcePointer<Decoded> decoded;
    juce::Image image;
};
