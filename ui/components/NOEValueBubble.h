#pragma once
// The bubble that shows a knob's value in its units while the pointer rests
// on the knob or drags it. It takes its text colour from the knob it belongs to.
#include <juce_gui_basics/juce_gui_basics.h>

class NOEValueBubble : public juce::BubbleComponent
{
public:
    NOEValueBubble(juce::Component& owner, int allowedPlacement);
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

    juce::Component& owner;
    juce::Font font;
    juce::String text;
};
