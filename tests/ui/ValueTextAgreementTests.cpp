// Host, panel and renderer show one parameter's value alike, for every parameter: the host's text
// (what an automation lane shows), the panel's value bubble and the renderer's --list-params all
// come from the parameter table's display law. Typed host text reads back to the same text.
#include "EditorFixture.h"

#include "params/ParameterTable.h"
#include "render/ParameterCatalogue.h"
#include "ui/PanelLayout.h"

namespace
{

using ValueTextAgreement = EditorFixture;

TEST_F(ValueTextAgreement, HostPanelAndRendererShowTheSameTextForEveryParameter)
{
    int sliders = 0;
    for (const auto& row : zt::params::table())
    {
        auto& p = param(row.id);
        auto* slider = dynamic_cast<juce::Slider*>(controlFor(row.id));
        sliders += slider != nullptr ? 1 : 0;
        for (int step = 0; step <= 20; ++step)
        {
            const float normalised = (float) step / 20.0f;
            const float raw = p.convertFrom0to1(normalised);
            const auto hostText = p.getText(normalised, 0);
            EXPECT_EQ(hostText, juce::String(zt::params::valueText(row, raw))) << row.id << " at " << raw;
            if (slider != nullptr)
            {
                EXPECT_EQ(slider->getTextFromValue(raw), hostText) << row.id << " at " << raw;
            }

            // What the host shows, a player may type back.
            EXPECT_EQ(p.getText(p.getValueForText(hostText), 0), hostText) << row.id << " at " << raw;
        }
        if (row.kind == zt::params::Kind::continuous)
        {
            const auto listed = zt::render::describeValues(p);
            const auto span = p.getText(0.0f, 0) + " to " + p.getText(1.0f, 0);
            EXPECT_NE(listed.find(span.toStdString()), std::string::npos) << row.id << ": " << listed;
        }
    }
    // Every knob, fader and modulation amount of the panel was among them.
    int panelSliders = 0;
    for (const auto& module : panel_layout::modules())
        for (const auto& control : module.controls)
        {
            using panel_layout::Kind;
            const bool slider = control.kind == Kind::knob || control.kind == Kind::smallKnob
                                || control.kind == Kind::fader || control.kind == Kind::modSlot;
            panelSliders += slider ? 1 : (int) control.row.size();
        }
    EXPECT_EQ(sliders, panelSliders);
}

TEST_F(ValueTextAgreement, TypedTextSetsTheParameterAndNonsenseLeavesIt)
{
    auto& cutoff = param("fc");
    cutoff.setValueNotifyingHost(cutoff.getValueForText("1.2kHz"));
    EXPECT_EQ(cutoff.getCurrentValueAsText(), "1.20 kHz");

    cutoff.setValueNotifyingHost(cutoff.getValueForText("purple"));
    EXPECT_EQ(cutoff.getCurrentValueAsText(), "1.20 kHz");

    // Beyond the range, the nearest end.
    auto& bass = param("fxEqBass");
    bass.setValueNotifyingHost(bass.getValueForText("+40 dB"));
    EXPECT_EQ(bass.getCurrentValueAsText(), "+12.0 dB");

    // Stepped parameters land on a step.
    auto& tempo = param("arpBpm");
    tempo.setValueNotifyingHost(tempo.getValueForText("120.4 BPM"));
    EXPECT_FLOAT_EQ(tempo.convertFrom0to1(tempo.getValue()), 120.0f);

    auto& rate = param("fxDlyRate");
    rate.setValueNotifyingHost(rate.getValueForText("1/16T"));
    EXPECT_EQ(rate.getCurrentValueAsText(), "1/16T");
}

} // namespace
