// A test panel holding each component, painted in the light and dark schemes
// at 1x and 2x. Regressions are caught by sampled pixels of flat fills; the
// pictures are written beside the test binary (snapshots/) for looking at.
#include "editor_test_support.h"
#include "ui/components/NOEParamComponent.h"
#include "ui/components/NOEStatusBarComponent.h"
#include "ui/components/NOEToolbarButton.h"
#include "ui/components/NOEToolbarKnob.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

struct Panel : juce::Component
{
    explicit Panel(FakeEditor& e)
        : editor(e), undo(e), mode(e), midi(e), save(e), knob(e), label(e), textButton(e), meterA(e), meterPB(e),
          load(e), widget(e, { METAPATCH_SECTION_OSC, 0, 2 },
                          *metapatch_param(*e.getCurrentPatch(), { METAPATCH_SECTION_OSC, 0, 2 }))
    {
        toolbar.alignRight = true;
        toolbar.large = true;
        toolbar.title = "Init";
        knob.setValue(160);
        undo.mode = NOEToolbarButton::fontAwesomeGlyph;
        undo.fontAwesomeGlyphText = juce::String::charToString((juce::juce_wchar) 0xF0E2);
        mode.mode = NOEToolbarButton::text;
        mode.label = "MODE";
        mode.caption = "POLY";
        midi.mode = NOEToolbarButton::audioGlyph;
        save.mode = NOEToolbarButton::fontAwesomeGlyph;
        save.fontAwesomeGlyphText = juce::String::charToString((juce::juce_wchar) 0xF0C7);
        save.on = true;
        knob.setSize(32, 32);
        undo.setSize(32, 32);
        mode.setSize(48, 32);
        midi.setSize(32, 32);
        save.setSize(64, 32);
        for (auto* c : std::initializer_list<juce::Component*>{ &knob, &undo, &mode, &midi, &save })
            toolbar.addAndMakeVisible(c);

        status.title = "Cutoff";
        status.text = "Filter cutoff frequency";
        load.setLoad(37);
        meterA.caption = "A";
        meterA.value = 0.5f;
        meterPB.caption = "PB";
        meterPB.bipolar = true;
        meterPB.value = -0.5f;
        load.setSize(42, 22);
        meterA.setSize(22, 22);
        meterPB.setSize(22, 22);
        for (auto* c : std::initializer_list<juce::Component*>{ &load, &meterA, &meterPB })
            status.addAndMakeVisible(c);

        label.text = "OSC1";
        textButton.text = "+";
        for (auto* c : std::initializer_list<juce::Component*>{ &toolbar, &status, &label, &textButton, &widget })
            addAndMakeVisible(c);
        setSize(400, 120);
    }

    void paint(juce::Graphics& g) override { g.fillAll(findColour(backgroundColourId)); }
    void resized() override
    {
        toolbar.setBounds(0, 0, 400, 36);
        label.setBounds(10, 44, 80, 16);
        textButton.setBounds(100, 44, 20, 20);
        widget.setBounds(130, 44, 40, 40);
        status.setBounds(0, 94, 400, 26);
    }

    FakeEditor& editor;
    NOEStatusBarComponent toolbar, status;
    NOEToolbarButton undo, mode, midi, save;
    NOEToolbarKnob knob;
    NOELabelComponent label;
    NOETextButton textButton;
    NOEValueMeterComponent meterA, meterPB;
    NOECPULoadComponent load;
    NOEParamComponent widget;
};

TEST(NOEPanelSnapshot, LightAndDarkAtOneAndTwoTimes)
{
    for (int row : { 0, 1 })
        for (float scale : { 1.0f, 2.0f })
        {
            FakeEditor editor;
            Panel panel(editor);
            Themed themed(panel, makeColourScheme((uint32_t) row, 5));
            const auto image = snapshot(panel, scale);
            ASSERT_EQ(image.getWidth(), (int) (400 * scale));
            saveForViewing(image, juce::String("panel-") + (row == 0 ? "light" : "dark") + "-" +
                                      juce::String((int) scale) + "x");

            auto at = [&](int x, int y) { return pixel(image, (int) ((float) x * scale), (int) ((float) y * scale)); };
            auto colour = [&](int id) { return themed.colour(id).getARGB(); };
            // Toolbar strip, its children packed from the left: knob, undo, mode, MIDI, save.
            EXPECT_EQ(at(300, 34), colour(darkAccentColourId));
            EXPECT_EQ(at(3, 3), colour(darkAccentColourId));               // knob corner
            EXPECT_EQ(at(140, 20), colour(darkAccentTextColourId));        // the "on" save button's body
            EXPECT_EQ(at(18, 26), colour(accentColourId));                 // knob body
            // Panel background, label and text button.
            EXPECT_EQ(at(250, 60), colour(backgroundColourId));
            EXPECT_EQ(at(11, 58), colour(backgroundColourId));             // label background
            EXPECT_EQ(at(101, 45), colour(lightAccentColourId));           // text button
            EXPECT_EQ(at(168, 82), colour(backgroundColourId));            // bare widget
            // Status bar: load meter rightmost (area from x 360), then meter A, then PB.
            EXPECT_EQ(at(200, 95), colour(darkAccentColourId));
            EXPECT_EQ(at(362, 99), colour(lightAccentColourId));           // load bar (37 %)
            EXPECT_EQ(at(392, 99), colour(accentColourId));                // load track
            EXPECT_EQ(at(337, 99), colour(accentColourId));                // meter A, top half empty
            EXPECT_EQ(at(337, 115), colour(lightAccentColourId));          // meter A, bottom half full
            EXPECT_EQ(at(322, 99), colour(lightAccentColourId));           // PB: -0.5 fills left of centre
            EXPECT_EQ(at(316, 99), colour(accentColourId));                // PB: left quarter empty
        }
}
} // namespace
