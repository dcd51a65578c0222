#include "ui/editor/NOEVisualBell.h"

#include "ui/components/NOEColours.h"

NOEVisualBell::NOEVisualBell(juce::Component& o) : owner(o) {}

NOEVisualBell::~NOEVisualBell()
{
    stopTimer();
}

void NOEVisualBell::ring()
{
    ++rings;
    // Taken here: the paint may run on the render thread.
    colour = owner.findColour(textColourId).withMultipliedAlpha(washAlpha).getARGB();
    lit = true;
    owner.repaint();
    startTimer(flashMilliseconds);
}

void NOEVisualBell::paint(juce::Graphics& g) const
{
    if (lit)
        g.fillAll(juce::Colour(colour.load()));
}

void NOEVisualBell::timerCallback()
{
    stopTimer();
    lit = false;
    owner.repaint();
}
