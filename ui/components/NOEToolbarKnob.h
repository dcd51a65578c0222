#pragma once
// The toolbar's master-volume knob: a 0..255 value dragged vertically (faster
// for quicker moves, one step per event with Shift), wheeled, and reset by a
// double click. Reports (value, beginsGesture) to its owner. Like every knob it
// shows its value in a bubble after a short hover, at once while pressed or
// wheeled, in the text the owner gives for a value.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/components/NOEEditorInterfaces.h"
#include "ui/components/NOEParamComponent.h"
#include "ui/components/NOEValueBubble.h"

#include <cstdint>
#include <functional>

class NOEToolbarKnob : public juce::Component
{
public:
    explicit NOEToolbarKnob(NOEEditor& editor);
    ~NOEToolbarKnob() override;

    void setInfo(const juce::String& name, const juce::String& description);
    // Shows a value without reporting it.
    void setValue(uint8_t newValue);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override { repaint(); }
    void enablementChanged() override;

    // Drag handling by vertical offset from the press (pixels, down positive);
    // the mouse handlers call it, tests drive it directly.
    void dragTo(int offset, bool fine);
    void wheelBy(float deltaY);
    void doubleClickReset();
    // Speed factor of a drag step of |step| pixels.
    static float speedFactor(int step);

    void showBubble();
    void hideBubble();

    std::function<void(uint8_t value, bool beginsGesture)> onValueChange;
    // The bubble's text for a value; no bubble without it.
    std::function<juce::String(uint8_t value)> valueText;
    NOEEditor& editor;
    juce::String name, description;
    uint8_t value = 0;
    uint8_t defaultValue = 0;
    float accumulatedValue = 0.0f;
    int lastDragOffset = 0;
    bool dragging = false, hover = false, movedSincePress = false, inGesture = false;
    NOEValueBubble bubble;
    NOETimer bubbleTimer;
    bool bubbleShown = false;
};
