#pragma once
// Widgets of list parameters: the drop-down selector (grouped value menu,
// live source activity, "Go to" and MIDI mapping for value sources), the
// switch box of two-entry lists and the check box of boolean lists.
#include "ui/components/NOEParamComponent.h"

#include <cstdint>

class NOEParamSelector : public NOEParamComponent, public juce::Timer
{
public:
    NOEParamSelector(NOEEditor& editor, metapatch_param_coords_t coords, const metapatch_param_t& param);

    void setValue(uint8_t value, int parameterIndex) override;
    void setSelected(bool selected) override;
    void clearRealtimeFeedback() override;
    void updateRealtimeFeedback(const synth_feedback_t& snapshot) override;
    void timerCallback() override;

    void paint(juce::Graphics&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // The value menu (ids 256 + entry) and its result.
    juce::PopupMenu createValueMenuForValue() const;
    void handleValueMenuResult(int result);
    // The context menu ("Reset", "Go to ...", MIDI mapping) and its result.
    juce::PopupMenu createContextMenu();
    void handleContextMenuResult(int result);

    juce::String valueText;
    float activityLevel = 0.0f;
    juce::Rectangle<int> boxBounds;
    int value = 0;
    bool typeStyle = false, valueSourceList = false, gateSourceList = false, triggerSourceList = false,
         pitchSourceList = false, showsActivity = false, activityShown = false, longLabels = false, pressed = false,
         overValueBox = false, valueValid = false, selected = false, menuShowing = false;

private:
    void updateText();
    void scheduleRepaint();
    void updateStatusZone(juce::Point<int> position, bool force);
    void leave();
};

// What the switch box and the check box share: a press and a release over
// the widget toggle the value; the context menu offers "Reset".
class NOEParamToggle : public NOEParamComponent
{
public:
    using NOEParamComponent::NOEParamComponent;

    void setValue(uint8_t value, int parameterIndex) override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // Context menu result: 1 resets.
    void handleContextMenuResult(int result);

    bool value = false, pressed = false;

protected:
    virtual void afterRelease(juce::Point<int>) {}
};

class NOEParamSwitchbox : public NOEParamToggle
{
public:
    NOEParamSwitchbox(NOEEditor& editor, metapatch_param_coords_t coords, const metapatch_param_t& param);

    void paint(juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;

    juce::Font font;
    juce::String labelOn, labelOff; // short labels of entries 1 and 0
    float fontHeight = 11.0f;
    float widthOn = 0.0f, widthOff = 0.0f;
    bool overValueBox = false;

private:
    void afterRelease(juce::Point<int> position) override { updateStatusZone(position, true); }
    void layout();
    void updateStatusZone(juce::Point<int> position, bool force);
};

class NOEParamCheckbox : public NOEParamToggle
{
public:
    using NOEParamToggle::NOEParamToggle;

    void paint(juce::Graphics&) override;
    // The square of the box for the current size.
    juce::Rectangle<float> boxArea() const;
};

// Shows a small context menu asynchronously on a widget, with its look-and-feel;
// the handler runs only while the widget still exists.
template <typename Widget>
void showWidgetMenu(Widget& widget, juce::PopupMenu menu, void (Widget::*handler)(int),
                    juce::PopupMenu::Options options = {})
{
    menu.setLookAndFeel(&widget.getLookAndFeel());
    juce::Component::SafePointer<Widget> self(&widget);
    if (options.getTargetComponent() == nullptr && options.getTargetScreenArea().isEmpty())
        options = options.withTargetComponent(&widget);
    menu.showMenuAsync(options,
                       [self, handler](int result)
                       {
                           if (auto* w = self.getComponent())
                               (w->*handler)(result);
                       });
}
