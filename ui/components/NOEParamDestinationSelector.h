#pragma once
// A mapping's destination (byte 1, the module-list code, and byte 2, the
// position in that module type's destination list) as one drop-down; a new
// destination is written as one undo step.
#include "ui/components/NOEParamComponent.h"

class NOEParamDestinationSelector : public NOEParamComponent
{
public:
    NOEParamDestinationSelector(NOEEditor& editor, metapatch_param_coords_t coords, const metapatch_param_t& param);

    // Index 1 stores the module code, 2 the destination index; texts follow.
    void setValue(uint8_t value, int parameterIndex) override;

    void paint(juce::Graphics&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    juce::PopupMenu createDestinationMenuForValue() const;
    void handleDestinationMenuResult(int result);
    juce::PopupMenu createContextMenu() const;
    void handleContextMenuResult(int result);

    juce::String moduleText, destinationText, statusTitle, statusText;
    int moduleCode = 0;
    int destinationIndex = 0;
    bool pressed = false, overValueBox = false, destinationValid = false, menuShowing = false;

private:
    void updateTexts();
    void updateStatusZone(juce::Point<int> position, bool force);
    void leave();
};
