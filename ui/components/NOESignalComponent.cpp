#include "ui/components/NOESignalComponent.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int noMonitorPoint = 11;

int right(const juce::Component& c)
{
    return c.getRight();
}

int centre(const juce::Component& c)
{
    return c.getY() + c.getHeight() / 2;
}
} // namespace

// --- Blocks ---------------------------------------------------------------------------------------

NOESignalComponent::ModuleComponent::ModuleComponent(NOEEditor& e, metapatch_module_coords_t c, int point)
    : editor(e), coords(c), monitorPoint(point)
{
    setOpaque(true);
    pressTimer.callback = [this] { longPress(); };
}

void NOESignalComponent::ModuleComponent::setTexts(const juce::String& n, const juce::String& h)
{
    name = n;
    help = monitorPoint >= noMonitorPoint ? h : h + " (long press to monitor)";
}

void NOESignalComponent::ModuleComponent::longPress()
{
    pressTimer.stopTimer();
    editor.setTemporaryMonitorPoint(monitorPoint);
}

void NOESignalComponent::ModuleComponent::mouseEnter(const juce::MouseEvent&)
{
    noeHoverEnter(*this, editor, name, help);
}

void NOESignalComponent::ModuleComponent::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
}

void NOESignalComponent::ModuleComponent::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isLeftButtonDown() && !e.mods.isRightButtonDown() && !e.mods.isCtrlDown())
        pressTimer.startTimer(longPressMs);
}

void NOESignalComponent::ModuleComponent::mouseUp(const juce::MouseEvent&)
{
    const bool shortClick = pressTimer.isTimerRunning();
    pressTimer.stopTimer();
    editor.setTemporaryMonitorPoint(noMonitorPoint);
    if (shortClick)
        editor.setSelectedModule(coords);
}

void NOESignalComponent::ModuleComponent::paint(juce::Graphics& g)
{
    auto light = findColour(lightAccentColourId);
    auto text = findColour(lightAccentTextColourId);
    auto dark = findColour(darkAccentColourId);
    if (!active)
    {
        light = light.interpolatedWith(findColour(accentColourId), 0.5f);
        text = text.interpolatedWith(light, 0.5f);
        dark = dark.interpolatedWith(light, 0.5f);
    }
    const int w = getWidth(), h = getHeight();
    g.fillAll(findColour(accentColourId));
    const juce::Rectangle<float> body(2.0f, 2.0f, (float) (w - 4), (float) (h - 4));
    g.setColour(monitored ? text : light);
    g.fillRoundedRectangle(body, 2.0f);
    g.setColour(dark);
    g.drawRoundedRectangle(body, 2.0f, selected ? 3.0f : 2.0f);
    g.setColour(monitored ? light : text);
    g.setFont(noeFont(12.0f, true, -0.03f));
    g.drawText(title, 5, 5, w - 10, h - 10, juce::Justification::centred, true);
}

// --- Background -----------------------------------------------------------------------------------

NOESignalComponent::BackgroundComponent::BackgroundComponent(NOESignalComponent& o) : owner(o) {}

void NOESignalComponent::BackgroundComponent::resized()
{
    owner.updateRepaintRegions();
}

void NOESignalComponent::BackgroundComponent::parentSizeChanged()
{
    owner.updateRepaintRegions();
}

juce::Colour NOESignalComponent::levelColour(int index) const
{
    const auto accent = findColour(accentColourId), text = findColour(accentTextColourId);
    const auto base = accent.interpolatedWith(text, 0.25f);
    float level = index >= 0 && index < (int) signalLevels.size() ? signalLevels[(size_t) index] : 0.0f;
    if (!std::isfinite(level))
        level = 0.0f; // a broken level draws the idle line
    return base.interpolatedWith(text, std::clamp(level, 0.0f, 1.0f));
}

void NOESignalComponent::BackgroundComponent::paint(juce::Graphics& g)
{
    auto& o = owner;
    g.fillAll(findColour(accentColourId));
    auto hStrip = [&](int x0, int x1, int y, int level) {
        g.setColour(o.levelColour(level));
        g.fillRect(std::min(x0, x1), y, std::abs(x1 - x0), 1);
    };
    auto vStrip = [&](int x, int y0, int y1, int level) {
        g.setColour(o.levelColour(level));
        g.fillRect(x, std::min(y0, y1), 1, std::abs(y1 - y0));
    };
    auto dot = [&](int x, int y, int level) {
        g.setColour(o.levelColour(level));
        g.fillRect(x - 2, y - 2, 5, 5);
    };
    const auto& aux = o.auxMix;
    const auto& mix = o.mainMix;
    for (int k = 0; k < 3; ++k)
    {
        const auto& osc = *o.oscillators[(size_t) k];
        g.setColour(o.levelColour(11 + k));
        g.drawLine((float) (right(osc) - 1), (float) centre(osc), (float) (aux.getX() + 1), (float) centre(aux));
        g.setColour(o.levelColour(k));
        g.drawLine((float) (right(osc) - 1), (float) centre(osc), (float) (mix.getX() + 1), (float) centre(mix));
    }
    const auto& fx5 = *o.effects[4];
    const auto& pan = o.pan;
    const auto& verb = o.reverb;
    const auto& out = o.output;

    // Aux bus and its reverb send.
    hStrip(right(aux) - 1, right(*o.effects[0]) + 1, centre(aux), 14);
    for (int k = 1; k < 5; ++k)
        hStrip(right(*o.effects[(size_t) k - 1]) - 1, right(*o.effects[(size_t) k]) + 1, centre(aux), 14 + k);
    const int jA = (right(fx5) + pan.getX()) / 2 + 4;
    hStrip(right(fx5) - 1, jA, centre(aux), 18);
    hStrip(jA, pan.getX() + 1, centre(aux), 20);
    const int auxSend = verb.getY() + verb.getHeight() / 2 + verb.getHeight() / 5;
    vStrip(jA, auxSend, centre(aux), 21);
    hStrip(jA, verb.getX() + 1, auxSend, 21);
    dot(jA, centre(aux), 20);

    // Main bus and its reverb send.
    hStrip(right(mix) - 1, right(*o.effects[0]) + 1, centre(mix), 3);
    for (int k = 1; k < 5; ++k)
        hStrip(right(*o.effects[(size_t) k - 1]) - 1, right(*o.effects[(size_t) k]) + 1, centre(mix), 3 + k);
    const int jM = (right(fx5) + pan.getX()) / 2 - 4;
    hStrip(right(fx5) - 1, jM, centre(mix), 7);
    hStrip(jM, pan.getX() + 1, centre(mix), 9);
    const int mainSend = centre(verb) - verb.getHeight() / 5;
    vStrip(jM, mainSend, centre(mix), 10);
    hStrip(jM, verb.getX() + 1, mainSend, 10);
    dot(jM, centre(mix), 9);

    // Reverb return, pan outputs and the output's inputs.
    const int xO = out.getX() - 10;
    const int yL = centre(out) - out.getHeight() / 4, yR = centre(out) + out.getHeight() / 4;
    hStrip(right(verb) - 1, xO, centre(verb), 22);
    vStrip(xO, centre(verb), yR, 22);
    if (xO > right(pan))
    {
        hStrip(right(pan) - 1, xO, yL, 23);
        hStrip(right(pan) - 1, xO, yR, 24);
    }
    hStrip(xO, out.getX() + 1, yL, 25);
    dot(xO, yL, 25);
    hStrip(xO, out.getX() + 1, yR, 26);
    dot(xO, yR, 26);
}

// --- View -----------------------------------------------------------------------------------------

NOESignalComponent::NOESignalComponent(NOEEditor& e)
    : editor(e), background(*this), mainMix(e, { METAPATCH_SECTION_GENERAL, 2 }, 8),
      auxMix(e, { METAPATCH_SECTION_GENERAL, 3 }, 9), reverb(e, { METAPATCH_SECTION_GENERAL, 4 }, 10),
      pan(e, { METAPATCH_SECTION_GENERAL, 2 }, noMonitorPoint), output(e, { METAPATCH_SECTION_GENERAL, 0 }, noMonitorPoint)
{
    setOpaque(true);
    addAndMakeVisible(background);
    for (uint8_t k = 0; k < 3; ++k)
    {
        oscillators[k] = std::make_unique<ModuleComponent>(e, metapatch_module_coords_t{ METAPATCH_SECTION_OSC, k }, k);
        addAndMakeVisible(*oscillators[k]);
    }
    for (uint8_t k = 0; k < 5; ++k)
    {
        effects[k] = std::make_unique<ModuleComponent>(e, metapatch_module_coords_t{ METAPATCH_SECTION_FX, k }, 3 + k);
        addAndMakeVisible(*effects[k]);
    }
    const struct
    {
        ModuleComponent& block;
        const char* title;
        const char* hover;
    } fixed[] = { { mainMix, "Main", "Mix (Main bus)" },
                  { auxMix, "Aux", "Mix (Aux bus)" },
                  { reverb, "Reverb", "Reverb" },
                  { pan, "Pan", nullptr },
                  { output, "Out", nullptr } };
    for (const auto& f : fixed)
    {
        f.block.title = f.title;
        f.block.active = true;
        if (f.hover != nullptr)
            f.block.setTexts(f.hover, {});
        addAndMakeVisible(f.block);
    }
}

std::array<NOESignalComponent::ModuleComponent*, 13> NOESignalComponent::allBlocks()
{
    return { oscillators[0].get(), oscillators[1].get(), oscillators[2].get(), effects[0].get(), effects[1].get(),
             effects[2].get(),     effects[3].get(),     effects[4].get(),     &mainMix,         &auxMix,
             &reverb,              &pan,                 &output };
}

// Sets one flag on every block, repainting only the blocks it changes.
template <typename Wanted>
void NOESignalComponent::setBlockFlag(bool ModuleComponent::*flag, Wanted&& wanted)
{
    for (auto* block : allBlocks())
    {
        const bool value = wanted(*block);
        if (value != block->*flag)
        {
            block->*flag = value;
            block->repaint();
        }
    }
}

void NOESignalComponent::setMonitorPoint(int point)
{
    setBlockFlag(&ModuleComponent::monitored,
                 [point](const ModuleComponent& b) { return point < noMonitorPoint && point == b.monitorPoint; });
}

void NOESignalComponent::setSelectedModule(metapatch_module_coords_t c)
{
    setBlockFlag(&ModuleComponent::selected, [c](const ModuleComponent& b) { return b.coords == c; });
}

void NOESignalComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int c = std::max(0, W - 10), d = c / 11, l = c / 33, f = std::max(0, H) / 3, g = f - 3, bw = d - 6;
    const int b = (std::max(H, 10) - 10) / 2, t = g / 2 + (2 * g) / 3;
    const int mainY = b - t + 2, auxY = b + 8, middleY = (2 * b - t + 10) / 2, tall = g + t + 6;

    oscillators[0]->setBounds(8, 5, bw, g);
    oscillators[1]->setBounds(8, f + 2, bw, g);
    oscillators[2]->setBounds(8, 2 * g + 5, bw, g);

    int r = c - std::min(c, d);
    auto take = [&r](int want) {
        const int got = std::min(r, want);
        r -= got;
        return got;
    };
    const int s = take(l);
    const int a = take(d);
    mainMix.setBounds(d + s + 7, mainY, bw, g);
    auxMix.setBounds(d + s + 7, auxY, bw, g);
    const int x0 = d + s + 5 + a;
    int sum = 0;
    for (size_t k = 0; k < effects.size(); ++k)
    {
        const int C = take(d + 3);
        const int x = x0 + 8 + sum;
        switch (effectRouting[k])
        {
            case 0: effects[k]->setBounds(x, mainY, bw, tall); break;
            case 1: effects[k]->setBounds(x, mainY, bw, g); break;
            case 2: effects[k]->setBounds(x, auxY, bw, g); break;
            default: effects[k]->setBounds(x, middleY, bw, g); break;
        }
        sum += C;
    }
    const int X5 = x0 + sum;
    const int S = take(l), V = take(d), Wd = take(d), Sd = take(l);
    pan.setBounds(X5 + S + 15, b - g + 5, d - 22, 2 * g);
    reverb.setBounds(X5 + S + V + 4, b - 2 * g + 11, d + 2, g);
    output.setBounds(X5 + S + V + Wd + Sd + 5, b - g + 5, d - 16, 2 * g);
    background.setBounds(0, 0, W, H);
    updateRepaintRegions();
}

void NOESignalComponent::updateRepaintRegions()
{
    const auto& o1 = *oscillators[0];
    const auto& o3 = *oscillators[2];
    const auto& fx5 = *effects[4];
    repaintRegions[0] = juce::Rectangle<int>::leftTopRightBottom(right(o1), o1.getY(), mainMix.getX(), o3.getBottom());
    repaintRegions[1] = { right(mainMix), centre(mainMix) - 3, effects[4]->getX() - right(mainMix), 6 };
    repaintRegions[2] = { right(auxMix), centre(auxMix) - 3, right(fx5) - right(auxMix), 6 };
    repaintRegions[3] = juce::Rectangle<int>::leftTopRightBottom(right(fx5), reverb.getY(), output.getX(), pan.getBottom());
}
