#include "ui/components/NOEStatusBarComponent.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"

#include <algorithm>
#include <cmath>

// --- Status bar ---------------------------------------------------------------------------------

void NOEStatusBarComponent::scheduleRepaint()
{
    // Not restarted while running: a burst repaints once, repaintDelay after its first change.
    if (!isTimerRunning())
        startTimer(repaintDelay);
}

void NOEStatusBarComponent::setInfo(const juce::String& newTitle, const juce::String& newText)
{
    title = newTitle;
    text = newText;
    scheduleRepaint();
}

void NOEStatusBarComponent::clearInfo()
{
    title.clear();
    text.clear();
    scheduleRepaint();
}

void NOEStatusBarComponent::timerCallback()
{
    stopTimer();
    repaint();
}

juce::Font NOEStatusBarComponent::titleFont() const
{
    return noeFont(large ? 20.0f : 14.0f, true, -0.03f);
}

juce::Font NOEStatusBarComponent::textFont() const
{
    return noeFont(large ? 20.0f : 14.0f, false, -0.02f);
}

NOEStatusBarComponent::TextAreas NOEStatusBarComponent::textAreas(int w, int h, int tw, int xw) const
{
    // Left-aligned, title and text each get their width and a 4-pixel margin
    // (without the margins the text would always end in an ellipsis).
    const int U = alignRight ? w - 12 : tw + xw + 8;
    const int B = h - 10;
    int C = std::max(0, U);
    const int D = std::min(C, tw + 4);
    C -= D;
    if (!alignRight)
        return { { 6, 5, D, B }, { D + 6, 5, C, B } };
    const int b = std::min(C, xw + 4);
    return { { C + 6, 5, D, B }, { C - b + 6, 5, b, B } };
}

juce::Range<int> NOEStatusBarComponent::textSpan() const
{
    // Beside the children: left-aligned text ends 4 pixels before the
    // leftmost one, right-aligned text starts 4 pixels after the rightmost.
    int lo = 6, hi = getWidth() - 6;
    for (auto* child : getChildren())
        if (child->isVisible())
        {
            if (alignRight)
                lo = std::max(lo, child->getRight() + 4);
            else
                hi = std::min(hi, child->getX() - 4);
        }
    return { lo, std::max(lo, hi) };
}

NOEStatusBarComponent::Layout NOEStatusBarComponent::layout() const
{
    Layout l { {}, titleFont(), textFont() };
    // Never under the children (the meters).
    const auto span = textSpan();
    const auto place = [&](int tw, int xw)
    {
        l.areas = textAreas(getWidth(), getHeight(), tw, xw);
        for (auto* r : { &l.areas.title, &l.areas.text })
            *r = r->withLeft(juce::jlimit(span.getStart(), span.getEnd(), r->getX()))
                     .withRight(juce::jlimit(span.getStart(), span.getEnd(), r->getRight()));
    };
    const int tw = (int) std::ceil(l.titleFont.getStringWidthFloat(title));
    const int xw = (int) std::ceil(l.textFont.getStringWidthFloat(text));
    if (swapFonts)
        std::swap(l.titleFont, l.textFont);
    place(tw, xw);
    // What does not fit beside the meters is drawn smaller, down to
    // minTextHeight: first the text, then (a title of wide letters) the title
    // on the left of it; only then is anything cut.
    const auto room = [&] { return (float) std::max(0, l.areas.text.getWidth() - 4); };
    if (l.textFont.getStringWidthFloat(text) > room())
    {
        l.textFont = noeFontToFit(l.textFont, text, room(), std::min(l.textFont.getHeight(), minTextHeight));
        const int fitted = (int) std::ceil(l.textFont.getStringWidthFloat(text)) + 4;
        if (!alignRight && l.textFont.getStringWidthFloat(text) > room())
        {
            // The text's area begins 10 pixels (the margins) past the title's
            // width, rounded up, and needs `fitted`.
            const float titleRoom = (float) (span.getEnd() - fitted - 10 - 1);
            l.titleFont = noeFontToFit(l.titleFont, title, titleRoom, std::min(l.titleFont.getHeight(), minTextHeight));
            place((int) std::ceil(l.titleFont.getStringWidthFloat(title)), fitted - 4);
        }
        // Right-aligned, the smaller text still ends where the title begins.
        if (alignRight && fitted < l.areas.text.getWidth())
            l.areas.text = l.areas.text.withLeft(l.areas.text.getRight() - fitted);
    }
    return l;
}

void NOEStatusBarComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(darkAccentColourId));
    if (title.isEmpty() && text.isEmpty())
        return;
    const auto l = layout();
    const auto& areas = l.areas;
    const auto& fTitle = l.titleFont;
    const auto& fText = l.textFont;
    const auto justification = alignRight ? juce::Justification::centredRight : juce::Justification::centredLeft;
    g.setColour(findColour(darkAccentTextColourId));
    g.setFont(fTitle);
    g.drawText(title, areas.title, justification, true);
    g.setFont(fText);
    g.drawText(text, areas.text, justification, true);
}

void NOEStatusBarComponent::resized()
{
    const auto inner = getLocalBounds().reduced(2);
    int free = std::max(0, inner.getWidth());
    int left = inner.getX(), right = inner.getRight();
    for (auto* child : getChildren())
    {
        if (!child->isVisible())
            continue;
        const int width = std::min(child->getWidth(), free);
        free -= width;
        if (alignRight)
        {
            child->setBounds(left, 2, width, inner.getHeight());
            left += width;
        }
        else
        {
            right -= width;
            child->setBounds(right, 2, width, inner.getHeight());
        }
    }
}

// --- Label --------------------------------------------------------------------------------------

NOELabelComponent::NOELabelComponent(NOEEditor& e) : editor(e)
{
    setOpaque(true);
    setBufferedToImage(true);
}

void NOELabelComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
    g.setColour(findColour(textColourId));
    g.setFont(captionFont());
    g.drawText(text, getLocalBounds(), juce::Justification(justification), true);
}

juce::Font NOELabelComponent::captionFont() const
{
    const float height = fontHeight > 0.0f ? fontHeight : 0.75f * (float) getHeight();
    auto font = noeFont(juce::jlimit(0.1f, 10000.0f, height), true, -0.04f);
    font.setUnderline(underline);
    return noeFontToFit(font, text, (float) getWidth(), std::min(font.getHeight(), 7.5f));
}

void NOELabelComponent::mouseEnter(const juce::MouseEvent&)
{
    noeHoverEnter(*this, editor, name, description);
}

void NOELabelComponent::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
}

void NOELabelComponent::mouseDown(const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown(e.getEventRelativeTo(parent));
}

void NOELabelComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag(e.getEventRelativeTo(parent));
}

void NOELabelComponent::mouseUp(const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp(e.getEventRelativeTo(parent));
}

// --- Text button --------------------------------------------------------------------------------

NOETextButton::NOETextButton(NOEEditor& e) : editor(e) {}

void NOETextButton::paint(juce::Graphics& g)
{
    const bool accent = hover || selected;
    const auto background = findColour(accent ? accentColourId : lightAccentColourId);
    g.fillAll(background);
    if (text.isEmpty())
        return;
    auto colour = findColour(accent ? accentTextColourId : lightAccentTextColourId);
    if (dimmed)
        colour = colour.interpolatedWith(background, 0.5f);
    g.setColour(colour);
    g.setFont(captionFont());
    g.drawText(text, captionArea(), juce::Justification::centred, true);
}

static juce::Font textButtonFont()
{
    return noeFont(11.0f, true, -0.05f);
}

juce::Font NOETextButton::captionFont() const
{
    return noeFontToFit(textButtonFont(), text, (float) captionArea().getWidth());
}

int NOETextButton::fullCaptionWidth() const
{
    return (int) std::ceil(textButtonFont().getStringWidthFloat(text));
}

void NOETextButton::mouseEnter(const juce::MouseEvent&)
{
    if (!noeHoverEnter(*this, editor, name, description))
        return;
    hover = true;
    repaint();
}

void NOETextButton::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
    hover = false;
    repaint();
}

void NOETextButton::enablementChanged()
{
    if (isEnabled())
        return;
    noeHoverDropped(*this, editor);
    hover = false;
    pressed = false;
    repaint();
}

void NOETextButton::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    pressed = true;
    repaint();
    if (triggerOnMouseDown)
        release(true);
}

void NOETextButton::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !pressed || !e.mods.isLeftButtonDown())
        return;
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != hover)
    {
        hover = over;
        repaint();
    }
}

void NOETextButton::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    release(getLocalBounds().contains(e.getPosition()));
}

void NOETextButton::release(bool over)
{
    const bool wasPressed = pressed;
    pressed = false;
    if (over && wasPressed)
    {
        // The action may rebuild what lies under the mouse: leave first.
        hover = false;
        noeHoverExit(*this, editor);
        if (onClick)
            onClick();
    }
    repaint();
}

// --- Value meter --------------------------------------------------------------------------------

NOEValueMeterComponent::NOEValueMeterComponent(NOEEditor& e) : editor(e) {}

void NOEValueMeterComponent::setInfo(const juce::String& newName, const juce::String& newDescription)
{
    name = newName;
    description = newDescription;
    repaint();
}

juce::Rectangle<int> NOEValueMeterComponent::valueArea() const
{
    const int w1 = std::max(0, getWidth() - 2), h1 = std::max(0, getHeight() - 4);
    // Live values come from the audio thread's snapshot: keep them in range.
    float v = std::isfinite(value) ? value : 0.0f;
    if (!bipolar)
    {
        v = std::clamp(v, 0.0f, 1.0f);
        const int f = (int) ((float) h1 * (1.0f - v));
        return { 1, 2 + f, w1, h1 - f };
    }
    v = std::clamp(v, -1.0f, 1.0f);
    const float c = (float) w1 / 2.0f;
    if (v > 0.0f)
        return { (int) c + 1, 2, (int) (c * v), h1 };
    if (v < 0.0f)
    {
        const int m = (int) ((v + 1.0f) * c);
        return { m + 1, 2, std::max(0, w1 - m - (int) c), h1 };
    }
    return {};
}

void NOEValueMeterComponent::paint(juce::Graphics& g)
{
    const int w1 = std::max(0, getWidth() - 2), h1 = std::max(0, getHeight() - 4);
    g.fillAll(findColour(darkAccentColourId));
    g.setColour(findColour(accentColourId));
    g.fillRect(1, 2, w1, h1);
    g.setColour(findColour(lightAccentColourId));
    g.fillRect(valueArea());
    g.setColour(findColour(lightAccentTextColourId));
    g.setFont(captionFont());
    g.drawText(caption, captionArea(), juce::Justification::centred, true);
}

juce::Rectangle<int> NOEValueMeterComponent::captionArea() const
{
    return { 1, 2, std::max(0, getWidth() - 2), std::max(0, getHeight() - 4) };
}

juce::Font NOEValueMeterComponent::captionFont() const
{
    return noeFontToFit(noeFont(11.0f, true, -0.05f), caption, (float) captionArea().getWidth());
}

void NOEValueMeterComponent::mouseEnter(const juce::MouseEvent&)
{
    noeHoverEnter(*this, editor, name, description);
}

void NOEValueMeterComponent::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
}

void NOEValueMeterComponent::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isPopupMenu() && onPopup)
        onPopup(e);
}

// --- Patch-load meter ---------------------------------------------------------------------------

const char* const NOECPULoadComponent::hoverTitle = "Patch load on Norva Oxe";
const char* const NOECPULoadComponent::hoverText =
    "The amount of resources used by the patch (must stay under 100% to run on Norva Oxe)";

NOECPULoadComponent::NOECPULoadComponent(NOEEditor& e) : editor(e) {}

void NOECPULoadComponent::setLoad(uint16_t percent)
{
    load = percent;
    text = juce::String(percent) + "%";
    repaint();
}

void NOECPULoadComponent::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<int> area(4, 2, std::max(0, w - 8), std::max(0, h - 4));
    g.fillAll(findColour(darkAccentColourId));
    if (load <= 100)
    {
        g.setColour(findColour(accentColourId));
        g.fillRect(area);
        g.setColour(findColour(lightAccentColourId));
        g.fillRect(4, 2, (int) ((float) load / 100.0f * (float) area.getWidth()), area.getHeight());
        g.setColour(findColour(lightAccentTextColourId));
    }
    else
    {
        g.setColour(findColour(lightOutlineColourId));
        g.fillRect(area);
        g.setColour(findColour(textColourId));
    }
    g.setFont(noeFont(11.0f, true, -0.05f));
    g.drawText(text, area, juce::Justification::centred, true);
}

void NOECPULoadComponent::mouseEnter(const juce::MouseEvent&)
{
    noeHoverEnter(*this, editor, hoverTitle, hoverText);
}

void NOECPULoadComponent::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
}
