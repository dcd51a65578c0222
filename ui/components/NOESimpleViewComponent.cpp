#include "ui/components/NOESimpleViewComponent.h"

#include "NorvaIcons.h"
#include "ui/components/NOEColours.h"
#include "ui/components/NOEModuleComponent.h"
#include "ui/components/NOEParamKnob.h"

#include <algorithm>

namespace
{
constexpr uint8_t patchSlot = 0, matrixSlot = 6, alternateSlot = 7;
constexpr uint8_t headerParams[4] = { 0, 2, 3, 6 };
constexpr uint8_t mainMacroParams[14] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14 };
constexpr uint8_t morphParam = 11;
constexpr int cells[14][2] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 },
                               { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 1, 3 }, { 2, 3 }, { 3, 3 } };
const char* const sectionHeadings[4] = { "EXCITE", "VIBRATE", "DIFFUSE", "GLOBAL" };

std::unique_ptr<juce::Drawable> icon(const char* data, int size)
{
    return juce::Drawable::createFromImageData(data, (size_t) size);
}

const metapatch_param_t* existingParam(NOEEditor& editor, metapatch_param_coords_t c)
{
    const metapatch_patch_t* patch = editor.getCurrentPatch();
    if (patch == nullptr)
        return nullptr;
    const auto* type = NOEParamComponent::moduleType(*patch, c);
    if (type == nullptr || type->params == nullptr || c.param >= type->param_count)
        return nullptr;
    return &type->params[c.param];
}
} // namespace

std::unique_ptr<NOEParamComponent> createParamComponent(NOEEditor& editor, metapatch_param_coords_t c)
{
    const auto* p = existingParam(editor, c);
    if (p == nullptr || p->value_type == nullptr)
        return nullptr;
    auto widget = createWidgetForParam(editor, c, *p);
    if (auto* knob = dynamic_cast<NOEParamKnob*>(widget.get()))
        knob->matrixStyle = true;
    return widget;
}

std::unique_ptr<NOELabelComponent> createParamLabel(NOEEditor& editor, metapatch_param_coords_t c)
{
    const auto* p = existingParam(editor, c);
    if (p == nullptr)
        return nullptr;
    auto label = std::make_unique<NOELabelComponent>(editor);
    label->text = NOEParamComponent::latin1(p->label);
    label->name = NOEParamComponent::latin1(p->label);
    label->description = NOEParamComponent::latin1(p->description);
    label->fontHeight = 0.0f;
    label->justification = juce::Justification::centred;
    return label;
}

NOESimpleViewComponent::NOESimpleViewComponent(NOEEditor& e) : editor(e), altToggle(e)
{
    setOpaque(true);
    lookAndFeel = createLookAndFeel(0);
    exciteIcon = icon(NorvaIcons::matrixexcite_svg, NorvaIcons::matrixexcite_svgSize);
    vibrateIcon = icon(NorvaIcons::matrixvibrate_svg, NorvaIcons::matrixvibrate_svgSize);
    diffuseIcon = icon(NorvaIcons::matrixdiffuse_svg, NorvaIcons::matrixdiffuse_svgSize);
    globalIcon = icon(NorvaIcons::matrixglobal_svg, NorvaIcons::matrixglobal_svgSize);

    auto show = [this](juce::Component* c) {
        if (c != nullptr)
            addAndMakeVisible(*c);
    };
    for (int i = 0; i < 4; ++i)
    {
        const metapatch_param_coords_t c{ METAPATCH_SECTION_GENERAL, patchSlot, headerParams[i] };
        patchLabels[(size_t) i] = createParamLabel(editor, c);
        patchWidgets[(size_t) i] = createParamComponent(editor, c);
        show(patchLabels[(size_t) i].get());
        show(patchWidgets[(size_t) i].get());
    }
    for (int i = 0; i < 14; ++i)
    {
        const metapatch_param_coords_t c{ METAPATCH_SECTION_GENERAL, matrixSlot, mainMacroParams[i] };
        macroLabels[(size_t) i] = createParamLabel(editor, c);
        mainMacros[(size_t) i] = createParamComponent(editor, c);
        show(macroLabels[(size_t) i].get());
        show(mainMacros[(size_t) i].get());
    }
    for (int i = 0; i < 14; ++i)
    {
        altMacros[(size_t) i] = createParamComponent(editor, { METAPATCH_SECTION_GENERAL, alternateSlot, (uint8_t) i });
        if (auto* knob = altMacros[(size_t) i].get())
        {
            knob->setLookAndFeel(lookAndFeel.get());
            addChildComponent(*knob);
        }
    }
    const metapatch_param_coords_t morph{ METAPATCH_SECTION_GENERAL, matrixSlot, morphParam };
    morphLabel = createParamLabel(editor, morph);
    morphKnob = createParamComponent(editor, morph);
    show(morphLabel.get());
    if (morphKnob != nullptr)
    {
        morphKnob->setLookAndFeel(lookAndFeel.get());
        addAndMakeVisible(*morphKnob);
    }

    altToggle.mode = NOEToolbarButton::text;
    altToggle.caption = "ALT MTX";
    altToggle.lightSurroundings = true;
    altToggle.textSize = 0.0f;
    altToggle.setInfo("Main/Alt. Matrix",
                      "Alternate between the main (Morph = 0%) and the alternate (Morph = 100%) version of the matrix");
    altToggle.setLookAndFeel(lookAndFeel.get());
    altToggle.onClick = [this] { toggleAlternate(); };
    addAndMakeVisible(altToggle);
}

NOESimpleViewComponent::~NOESimpleViewComponent()
{
    morphLabel.reset();
    morphKnob.reset();
    for (auto& k : altMacros)
        k.reset();
    for (auto& k : mainMacros)
        k.reset();
    for (auto& l : macroLabels)
        l.reset();
    for (size_t i = 0; i < 4; ++i)
    {
        patchLabels[i].reset();
        patchWidgets[i].reset();
    }
    altToggle.setLookAndFeel(nullptr);
    exciteIcon.reset();
    vibrateIcon.reset();
    diffuseIcon.reset();
    globalIcon.reset();
    lookAndFeel.reset();
}

juce::Point<int> NOESimpleViewComponent::macroCell(int i)
{
    i = std::clamp(i, 0, 13);
    return { cells[i][0], cells[i][1] };
}

template <typename Fn>
void NOESimpleViewComponent::forEachWidget(Fn&& fn)
{
    for (auto& w : patchWidgets)
        if (w != nullptr)
            fn(*w);
    for (size_t i = 0; i < 14; ++i)
    {
        if (mainMacros[i] != nullptr)
            fn(*mainMacros[i]);
        if (altMacros[i] != nullptr)
            fn(*altMacros[i]);
    }
    if (morphKnob != nullptr)
        fn(*morphKnob);
}

void NOESimpleViewComponent::patchChanged(const metapatch_change_set_t& changes)
{
    forEachWidget([&](NOEParamComponent& w) { w.updateFromPatch(changes); });
}

void NOESimpleViewComponent::updateRealtimeFeedback(const synth_feedback_t& snapshot)
{
    forEachWidget([&](NOEParamComponent& w) { w.updateRealtimeFeedback(snapshot); });
}

void NOESimpleViewComponent::clearRealtimeFeedback()
{
    forEachWidget([](NOEParamComponent& w) { w.clearRealtimeFeedback(); });
}

void NOESimpleViewComponent::toggleAlternate()
{
    editor.setMatrixAlternate(!editor.isMatrixAlternate());
    updateMatrixColours();
}

void NOESimpleViewComponent::updateMatrixColours()
{
    const bool alt = editor.isMatrixAlternate();
    NOEColourScheme scheme = colourScheme;
    if (alt)
        scheme = makeColourScheme((uint32_t) schemeRowOf(scheme),
                                  (uint32_t) alternatePatchColour(patchColourOf(scheme)));
    lookAndFeel->setColourScheme(scheme);
    sendLookAndFeelChange();
    if (altToggle.on != alt)
    {
        altToggle.on = alt;
        altToggle.repaint();
    }
    for (size_t i = 0; i < 14; ++i)
    {
        if (mainMacros[i] != nullptr)
            mainMacros[i]->setVisible(!alt);
        if (altMacros[i] != nullptr)
            altMacros[i]->setVisible(alt);
    }
}

void NOESimpleViewComponent::lookAndFeelChanged()
{
    const auto value = findColour(valueColourId);
    const auto colour = value.withAlpha((uint8_t) std::min(255, juce::roundToInt(value.getAlpha() * 0.6f)));
    for (auto* d : { exciteIcon.get(), vibrateIcon.get(), diffuseIcon.get(), globalIcon.get() })
        if (d != nullptr)
            d->replaceColour(iconColour, colour);
    iconColour = colour;
    repaint();
}

NOESimpleViewComponent::Metrics NOESimpleViewComponent::computeMetrics(int W, int H)
{
    Metrics m{};
    m.LW = std::max(700, (int) (0.6 * W));
    m.M = std::max(16, (int) (0.02 * m.LW));
    m.LH = std::max(260, (int) (0.85 * H));
    m.HW = std::max(96, (int) (0.15 * m.LW));
    m.HH = std::max(32, (int) (0.1 * m.LH));
    m.HL = std::max(18, (int) (0.3 * m.HH));
    m.G = std::max(4, (int) (0.4 * m.M));
    m.LC = (int) (0.3 * m.LW);
    m.GW = m.LW - m.LC;
    m.GH = m.LH - (m.HH + m.HL) - 4 * m.G;
    m.CW = m.GW / 4;
    m.RH = m.GH / 4;
    m.CL = std::max(16, m.GH / 16);
    m.KH = m.RH - m.G - m.CL;
    m.X0 = (W - m.LW) / 2;
    m.Y0 = (H - m.LH) / 2;
    m.X1 = m.X0 + std::min(m.LW, m.LC);
    const int R = m.LH - std::min(m.LH, m.HH + m.HL), S = (int) (1.5 * m.G);
    m.Y1 = m.Y0 + std::min(m.LH, m.HH + m.HL) + std::min(R, S) + std::min(R - std::min(R, S), S) + m.G;
    return m;
}

void NOESimpleViewComponent::resized()
{
    metrics = computeMetrics(getWidth(), getHeight());
    const auto& m = metrics;
    for (int i = 0; i < 4; ++i)
    {
        if (patchLabels[(size_t) i] != nullptr)
            patchLabels[(size_t) i]->setBounds(m.X0 + i * m.HW, m.Y0 + m.HH, m.HW, m.HL);
        if (patchWidgets[(size_t) i] != nullptr)
            patchWidgets[(size_t) i]->setBounds(m.X0 + i * m.HW + m.M, m.Y0, std::max(0, m.HW - 2 * m.M),
                                                std::max(0, m.HH));
    }
    altToggle.setBounds(m.X0 + m.LW - std::min(m.LW, m.HW), m.Y0, std::max(0, m.HW), std::max(0, (int) (0.75 * m.HH)));
    for (size_t i = 0; i < 14; ++i)
    {
        const int x = m.X1 + cells[i][0] * m.CW, y = m.Y1 + cells[i][1] * m.RH;
        for (auto* knob : { mainMacros[i].get(), altMacros[i].get() })
            if (knob != nullptr)
                knob->setBounds(x, y, m.CW, m.KH);
        if (macroLabels[i] != nullptr)
            macroLabels[i]->setBounds(x, y + m.KH, m.CW, m.CL);
    }
    const int morphHeight = std::min(m.RH, m.KH);
    if (morphKnob != nullptr)
        morphKnob->setBounds(m.X1, m.Y1 + 3 * m.RH, m.CW, morphHeight);
    if (morphLabel != nullptr)
        morphLabel->setBounds(m.X1, m.Y1 + 3 * m.RH + morphHeight, m.CW, std::min(m.RH - morphHeight, m.CL));
}

void NOESimpleViewComponent::paint(juce::Graphics& g)
{
    const auto& m = metrics;
    g.setGradientFill(juce::ColourGradient(findColour(accentColourId), 0.0f, 0.0f, findColour(lightAccentColourId),
                                           0.0f, (float) getHeight(), false));
    g.fillRect(g.getClipBounds());
    g.setColour(findColour(backgroundColourId));
    g.fillRoundedRectangle((float) (m.X0 - m.M), (float) (m.Y0 - m.M), (float) std::max(0, m.LW + 2 * m.M),
                           (float) std::max(0, m.LH + 2 * m.M), 8.0f);

    const auto headings = layoutHeadings(m);
    juce::Drawable* icons[4] = { exciteIcon.get(), vibrateIcon.get(), diffuseIcon.get(), globalIcon.get() };
    g.setFont(headings.font);
    for (size_t s = 0; s < 4; ++s)
    {
        if (icons[s] != nullptr && !headings.icons[s].isEmpty())
            icons[s]->drawWithin(g, headings.icons[s], juce::RectanglePlacement::centred, 0.75f);
        g.setColour(iconColour);
        g.drawText(headings.texts[s], headings.boxes[s], juce::Justification::topRight, true);
    }
}

NOESimpleViewComponent::Headings NOESimpleViewComponent::layoutHeadings(const Metrics& m)
{
    Headings out;
    const int HWd = std::max(0, std::min(m.LW, m.LC) - 10);
    // The icon column takes the font's height: the text box is what is left.
    const auto textWidth = [&](const juce::Font& f) { return HWd - std::min(HWd, m.M + (int) f.getHeight()); };
    const auto fits = [&](const juce::Font& f) {
        for (const char* heading : sectionHeadings)
            if (f.getStringWidthFloat(heading) > (float) textWidth(f))
                return false;
        return true;
    };
    auto font = noeFont(0.35f * (float) m.RH, true, -0.05f);
    while (font.getHeight() > 7.5f && !fits(font))
        font.setHeight(std::max(7.5f, font.getHeight() - 0.25f));
    out.font = font;

    const int FH = (int) font.getHeight();
    const int I = std::max(8, FH) - 8;
    const int O = std::min(HWd, m.M + FH);
    const int HB = std::min(m.LH, 2 * m.M + m.HH + m.HL);
    int Rm = std::max(0, m.LH - HB - 10);
    int T = m.Y0 + m.M + HB + 5;
    for (size_t s = 0; s < 4; ++s)
    {
        const int h = std::min(Rm, m.RH);
        out.texts[s] = sectionHeadings[s];
        out.icons[s] = { (float) (m.X0 + HWd + m.M + 9 - O), (float) (T + 4), (float) I, (float) I };
        out.boxes[s] = { m.X0 + 5, T, HWd - O, h };
        T += h;
        Rm -= h;
    }
    return out;
}
