#include "ui/components/NOEToolbarButton.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"

#include <algorithm>

namespace
{
constexpr int labelHeight = 13;
}

NOEToolbarButton::NOEToolbarButton(NOEEditor& e) : editor(e)
{
    setOpaque(true);
}

float NOEToolbarButton::iconRenderScale()
{
    return 2.0f * juce::Desktop::getInstance().getGlobalScaleFactor();
}

void NOEToolbarButton::setInfo(const juce::String& newName, const juce::String& newDescription)
{
    name = newName;
    description = newDescription;
    repaint();
}

float NOEToolbarButton::fullTextSize() const
{
    return textSize > 0.0f ? textSize : (float) getHeight() / 2.0f;
}

juce::Rectangle<int> NOEToolbarButton::labelArea() const
{
    return { 0, 0, getWidth(), std::min(getHeight(), labelHeight) };
}

juce::Font NOEToolbarButton::labelFont() const
{
    return noeFontToFit(noeFont(0.9f * fullTextSize(), true, -0.05f), label, (float) labelArea().getWidth());
}

juce::Rectangle<int> NOEToolbarButton::captionArea() const
{
    const int top = label.isNotEmpty() ? labelHeight : 0;
    return { 2, 2 + top, std::max(0, getWidth() - 4), std::max(0, getHeight() - top - 4) };
}

juce::Font NOEToolbarButton::captionFont() const
{
    // A caption wider than the button (a long monitor point, the matrix
    // toggle in a very large window) is drawn smaller rather than cut.
    return noeFontToFit(noeFont(fullTextSize(), true, -0.05f), caption, (float) captionArea().getWidth());
}

void NOEToolbarButton::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto surround = findColour(lightSurroundings ? backgroundColourId : darkAccentColourId);
    g.fillAll(surround);

    const bool lit = hover || highlighted;
    juce::Colour body, foreground;
    if (lit)
    {
        body = findColour(pressed ? accentColourId : lightAccentColourId);
        foreground = findColour(pressed ? accentTextColourId : lightAccentTextColourId);
    }
    else if (on)
    {
        body = findColour(lightSurroundings ? accentColourId : darkAccentTextColourId);
        foreground = findColour(lightSurroundings ? accentTextColourId : darkAccentColourId);
    }
    else
    {
        body = surround;
        foreground = findColour(lightSurroundings ? textColourId : darkAccentTextColourId);
    }

    const float c = std::min(4.0f, (float) h / 8.0f);
    if (body != surround) // an unlit button shows no body (and no blending drift at its corners)
    {
        g.setColour(body);
        g.fillRoundedRectangle(1.0f, 1.0f, std::max(0.0f, (float) w - 2.0f), std::max(0.0f, (float) h - 2.0f), c);
    }
    if (lightSurroundings && !pressed && !hover && !on)
    {
        g.setColour(findColour(lightAccentColourId).withMultipliedAlpha(0.5f));
        g.drawRoundedRectangle(c / 2.0f, c / 2.0f, std::max(0.0f, (float) w - c), std::max(0.0f, (float) h - c), c,
                               c);
    }

    if (dimmed || !isEnabled())
        foreground = foreground.interpolatedWith(body, 0.5f);

    switch (mode)
    {
    case text:
        g.setColour(foreground);
        if (label.isNotEmpty())
        {
            g.setFont(labelFont());
            g.drawText(label, labelArea(), juce::Justification::centred, true);
        }
        if (caption.isNotEmpty())
        {
            g.setFont(captionFont());
            g.drawText(caption, captionArea(), juce::Justification::centred, true);
        }
        break;
    case audioGlyph:
    {
        const float scale = iconRenderScale();
        audioIcons->drawIcon(g, audioGlyphCode, foreground.getARGB(), 0, 0, w, h, (int) (0.75f * (float) h * scale),
                             scale);
        break;
    }
    case fontAwesomeGlyph:
        NOEIconFont::drawIcon(g, fontAwesomeGlyphText, foreground.getARGB(), 0, 0, w, h, (float) h / 2.0f,
                              iconRenderScale());
        break;
    default:
        break;
    }
}

bool NOEToolbarButton::parentsEnabled() const
{
    const auto* parent = getParentComponent();
    return parent == nullptr || parent->isEnabled();
}

void NOEToolbarButton::mouseEnter(const juce::MouseEvent&)
{
    if (!isEnabled())
    {
        // A button disabled by itself (nothing to redo) still says what it
        // does, unlit; under a dialog, which disables the editor, none does.
        if (parentsEnabled())
        {
            editor.showStatusMessage(name, description);
            editor.statusOwner = this;
        }
        return;
    }
    if (!noeHoverEnter(*this, editor, name, description))
        return;
    hover = true;
    repaint();
}

void NOEToolbarButton::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
    hover = false;
    repaint();
}

void NOEToolbarButton::enablementChanged()
{
    // Disabled under the pointer (nothing left to undo, a dialog opened by
    // this very button): the pointer's leaving is not reported while the
    // dialog is up, so the highlight and the help go now.
    if (isEnabled())
        return;
    // Disabled by itself under the pointer (the last redo done), its help
    // stays: it explains the disabled button too.
    if (!parentsEnabled())
        noeHoverDropped(*this, editor);
    hover = false;
    pressed = false;
    repaint();
}

void NOEToolbarButton::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    pressed = true;
    repaint();
    if (onPress)
        onPress();
    if (triggerOnMouseDown && onClick)
        onClick();
}

void NOEToolbarButton::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !pressed)
        return;
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != hover)
    {
        hover = over;
        repaint();
    }
}

void NOEToolbarButton::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    if (onRelease)
        onRelease(e);
    pressed = false;
    repaint();
    if (getLocalBounds().contains(e.getPosition()) && !triggerOnMouseDown && onClick)
        onClick();
}
