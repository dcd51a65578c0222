#pragma once
// The knob of every continuous parameter (0..127): accelerated vertical drag
// (one undo step and one host gesture per drag), double-click reset, a value
// bubble, the live modulated value, and a context menu that creates mappings
// from or to the parameter. A matrix macro knob is also a value source.
#include "ui/components/NOEParamComponent.h"
#include "ui/components/NOEValueBubble.h"

#include <cstdint>

class NOEParamKnob : public NOEParamComponent, public juce::Timer
{
public:
    NOEParamKnob(NOEEditor& editor, metapatch_param_coords_t coords, const metapatch_param_t& param);
    ~NOEParamKnob() override;

    // The knob's value bubble, placed left or right of the knob.
    class PopupDisplay : public NOEValueBubble
    {
    public:
        explicit PopupDisplay(NOEParamKnob& owner);
    };

    void setValue(uint8_t value, int parameterIndex) override;
    void clearRealtimeFeedback() override;
    void updateRealtimeFeedback(const synth_feedback_t& snapshot) override;
    void timerCallback() override;

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // The drag law for one event: offset is the rounded vertical distance
    // from the press point (down positive).
    void dragTo(int offset, bool fine);
    static float speedFactor(int step);

    // The context menu (empty when the parameter no longer resolves) and its
    // result; freeSlot is the free mapping slot at build time (32: none).
    juce::PopupMenu createContextMenu(int& freeSlot);
    void handleMenuResult(int result, int freeSlot);
    // Writes mapping `slot` as one undo step.
    void writeMapping(int slot, int source, int moduleCode, int destinationIndex);

    // The value source of a macro knob (0: none).
    static uint8_t valueSourceFor(metapatch_param_coords_t coords, const metapatch_param_t& param);
    // First mapping slot whose source byte is 0; 32 when none.
    static int firstFreeMapping(const metapatch_patch_t& patch);

    PopupDisplay bubble;
    NOETimer bubbleTimer;
    uint8_t value = 0;
    uint8_t modulatedValue = 0;
    float lastDragOffset = 0.0f;
    bool modulationShown = false;
    bool sourceInUse = false;
    bool dragArmed = false;
    bool movedSinceDown = false;
    bool bubbleShown = false;
    bool bipolar = false;
    bool hasValueSource = false;
    bool inGesture = false;
    bool matrixStyle = false;
    uint8_t valueSource = 0;

private:
    void showBubble();
    void hideBubble();
    void updateBubbleText();
    void scheduleRepaint();
    bool resolves() const;
};
