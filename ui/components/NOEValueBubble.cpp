#include "ui/components/NOEValueBubble.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"

#include <cmath>

NOEValueBubble::NOEValueBubble(juce::Component& o, int allowedPlacement)
    : owner(o), font(noeFont(14.0f, true, -0.003f))
{
    setAlwaysOnTop(true);
    setAllowedPlacement(allowedPlacement);
}

void NOEValueBubble::attach(juce::Component& host)
{
    setLookAndFeel(&owner.getLookAndFeel());
    host.addChildComponent(*this);
    setVisible(true);
}

void NOEValueBubble::detach()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
    setVisible(false);
    setLookAndFeel(nullptr);
}

void NOEValueBubble::getContentSize(int& width, int& height)
{
    width = (int) std::ceil(font.getStringWidthFloat(text)) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void NOEValueBubble::paintContent(juce::Graphics& g, int width, int height)
{
    g.setFont(font);
    g.setColour(owner.findColour(textColourId, true));
    g.drawText(text, 0, 0, width, height, juce::Justification::centred, true);
}
