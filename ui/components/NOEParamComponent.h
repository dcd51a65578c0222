#pragma once
// The base of every parameter widget: binds one parameter byte of the current
// patch, shows the parameter's help while hovered, sends edits to the editor
// and refreshes from change sets. Widgets read the patch only through
// NOEEditor::getCurrentPatch and change it only through NOEEditor::editPatch.
#include <juce_gui_basics/juce_gui_basics.h>

#include "patch/catalogue.h"
#include "ui/components/NOEEditorInterfaces.h"

#include <cstdint>
#include <functional>

// A juce::Timer that calls one function object.
class NOETimer : public juce::Timer
{
public:
    NOETimer() = default;
    ~NOETimer() override;

    void timerCallback() override;

    std::function<void()> callback;
};

class NOEParamComponent : public juce::Component
{
public:
    NOEParamComponent(NOEEditor& editor, metapatch_param_coords_t coords, const metapatch_param_t& param);
    ~NOEParamComponent() override;

    // Shows a patch value; parameterIndex names the module byte it belongs to.
    virtual void setValue(uint8_t value, int parameterIndex);
    virtual void setSelected(bool selected);
    virtual void clearRealtimeFeedback();
    virtual void updateRealtimeFeedback(const synth_feedback_t& snapshot);
    virtual void commitValue(uint8_t value);
    virtual void resetToDefault();

    // Refreshes from the patch when the change set touches this parameter.
    void updateFromPatch(const metapatch_change_set_t& changes);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void enablementChanged() override;

    // The module bytes and type of coords in a patch; null when the section,
    // slot or type byte (which a file may set to anything) names nothing.
    static const uint8_t* moduleBytes(const metapatch_patch_t& patch, metapatch_param_coords_t coords);
    static const metapatch_module_type_t* moduleType(const metapatch_patch_t& patch, metapatch_param_coords_t coords);
    // The parameter's byte, or false when its module type or the parameter does not exist.
    static bool readParam(const metapatch_patch_t& patch, metapatch_param_coords_t coords, uint8_t& out);

    // A catalogue text (NUL-terminated Latin-1, may be null) as a string.
    static juce::String latin1(const char* text);

    // While dragging: hovered follows whether the mouse is over the widget;
    // true when it changed.
    bool followHover(const juce::MouseEvent& e);
    // Status text of a widget with a value box: the box's own texts while the
    // mouse is over the box (when it has any), the parameter's elsewhere.
    void updateBoxStatus(bool overBox, bool force, bool& overValueBox, bool boxHasStatus, const juce::String& title,
                         const juce::String& text);

    NOEEditor& editor;
    const metapatch_param_coords_t coords;
    const metapatch_param_t* const param;
    bool hovered = false;
};
