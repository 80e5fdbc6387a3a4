#pragma once

#include "PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{

// One module of the panel as its layout row draws it: the raised face with its shadow and
// outline, the header band with the title (and the subtitle where it fits) and the credit line
// in the bottom-right corner, behind the module's controls.
//
// It draws into the panel's own graphics, in the panel's coordinates, rather than being a child
// component: a child's origin is added to the editor's scale in floating point, which moves the
// rounded corners' edge pixels by a shade at the scaled window sizes.
class ModuleFrame
{
public:
    explicit ModuleFrame(const panel_layout::Module& layout);

    // The face with the 2 pixels of shadow under it.
    juce::Rectangle<int> area() const noexcept { return bounds.withHeight(bounds.getHeight() + shadowDepth); }
    void paint(juce::Graphics& g) const;

    static constexpr int shadowDepth = 2;

private:
    juce::Rectangle<int> bounds;
    juce::String title, subtitle, credit;
};

} // namespace ui
