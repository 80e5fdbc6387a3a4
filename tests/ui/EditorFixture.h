#pragma once

#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

// A prepared processor with its editor, made and released the way a host does it.
struct EditorFixture : testing::Test
{
    ZTProcessor proc;
    std::unique_ptr<ZTEditor> editor;

    EditorFixture()
    {
        proc.prepareToPlay(48000.0, 512);
        editor.reset(dynamic_cast<ZTEditor*>(proc.createEditorIfNeeded()));
    }

    ~EditorFixture() override
    {
        proc.editorBeingDeleted(editor.get());
        editor.reset();
    }

    Panel& panel() { return editor->getPanel(); }

    juce::RangedAudioParameter& param(const juce::String& id) { return *proc.apvts.getParameter(id); }

    void set(const juce::String& id, float rawValue)
    {
        auto& p = param(id);
        p.setValueNotifyingHost(p.convertTo0to1(rawValue));
    }

    // The editor as a host window shows it, at its current size.
    juce::Image snapshot() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    // The editor at the panel's design size, where one image pixel is one design pixel.
    juce::Image snapshotAtDesignSize()
    {
        editor->setSize(panel_layout::designWidth, panel_layout::designHeight);
        return snapshot();
    }

    // The control bound to a parameter, or nullptr.
    juce::Component* controlFor(const juce::String& id)
    {
        const int index = proc.controllerTable.indexOf(id);
        for (const auto& b : panel().getBoundControls())
            if (b.parameterIndex == index)
                return b.control;
        return nullptr;
    }
};

// Distance between two colours as the largest difference of their RGB bytes.
inline int colourDistance(juce::Colour a, juce::Colour b)
{
    return juce::jmax(std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()));
}
