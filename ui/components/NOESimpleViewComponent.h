#pragma once
// The compact matrix view: four patch settings in a header row, the fourteen
// macros of the main or the alternate matrix in a four-by-four grid under the
// section headings, the morph knob, and the Main/Alt toggle. While the
// alternate matrix is shown the view takes the complementary accent colour.
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamComponent.h"
#include "ui/components/NOEStatusBarComponent.h"
#include "ui/components/NOEToolbarButton.h"

#include <array>
#include <memory>

// The matrix view's widget and label factories; none for a parameter that does not exist.
std::unique_ptr<NOEParamComponent> createParamComponent(NOEEditor& editor, metapatch_param_coords_t coords);
std::unique_ptr<NOELabelComponent> createParamLabel(NOEEditor& editor, metapatch_param_coords_t coords);

class NOESimpleViewComponent : public juce::Component, public NOEEditorView
{
public:
    explicit NOESimpleViewComponent(NOEEditor& editor);
    ~NOESimpleViewComponent() override;

    void updateRealtimeFeedback(const synth_feedback_t& snapshot) override;
    void clearRealtimeFeedback() override;
    void patchChanged(const metapatch_change_set_t& changes) override;
    void selectModule(metapatch_module_coords_t) override {}

    void updateMatrixColours();
    void toggleAlternate();

    void lookAndFeelChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;

    // Every size of the layout for a view of W x H (products truncated).
    struct Metrics
    {
        int LW, M, LH, HW, HH, HL, G, LC, GW, GH, CW, RH, CL, KH, X0, Y0, X1, Y1;
    };
    static Metrics computeMetrics(int W, int H);

    // The grid cell (column, row) of macro i, 0..13; the morph sits at (0, 3).
    static juce::Point<int> macroCell(int i);

    // The section headings as paint draws them: the font, and for each section
    // its text box and its icon's square. The font grows with the rows, but
    // never beyond the size at which the widest heading still reads whole.
    struct Headings
    {
        juce::Font font;
        std::array<juce::String, 4> texts;
        std::array<juce::Rectangle<int>, 4> boxes;
        std::array<juce::Rectangle<float>, 4> icons;
    };
    static Headings layoutHeadings(const Metrics& m);

    std::unique_ptr<NOELookAndFeel> lookAndFeel;
    std::unique_ptr<juce::Drawable> exciteIcon, vibrateIcon, diffuseIcon, globalIcon;
    juce::Colour iconColour = juce::Colours::black;
    NOEEditor& editor;
    NOEToolbarButton altToggle;
    std::array<std::unique_ptr<NOEParamComponent>, 4> patchWidgets;
    std::array<std::unique_ptr<NOELabelComponent>, 4> patchLabels;
    std::array<std::unique_ptr<NOELabelComponent>, 14> macroLabels;
    std::array<std::unique_ptr<NOEParamComponent>, 14> mainMacros, altMacros;
    std::unique_ptr<NOEParamComponent> morphKnob;
    std::unique_ptr<NOELabelComponent> morphLabel;
    NOEColourScheme colourScheme = 0;
    Metrics metrics{};

private:
    template <typename Fn>
    void forEachWidget(Fn&& fn);
};
