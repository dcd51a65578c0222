#pragma once
// The bubble that shows a knob's value in its units while the pointer rests
// on the knob or drags it. It takes its text colour from the knob it belongs to.
#include <juce_gui_basics/juce_gui_basics.h>

class NOEValueBubble : public juce::BubbleComponent
{
public:
    NOEValueBubble(juce::Component& owner, int allowedPlacement);
    // Shown on host in the owner's look-and-feel; detach takes it away again.
    void attach(juce::Component& host);
    void detach();

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

    juce::Component& owner;
    juce::Font font;
    juce::String text;
};
