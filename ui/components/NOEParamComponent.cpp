#include "ui/components/NOEParamComponent.h"

#include "patch/patch_xml_juce.h"
#include "ui/components/NOEColours.h"

#include <cstring>

NOETimer::~NOETimer()
{
    stopTimer();
    callback = nullptr;
}

void NOETimer::timerCallback()
{
    if (callback)
        callback();
}

NOEParamComponent::NOEParamComponent(NOEEditor& e, metapatch_param_coords_t c, const metapatch_param_t& p)
    : editor(e), coords(c), param(&p)
{
    setOpaque(true);
}

NOEParamComponent::~NOEParamComponent()
{
    // A panel rebuilt under the pointer deletes the widget it was on.
    noeHoverDropped(*this, editor);
}

void NOEParamComponent::setValue(uint8_t, int) {}
void NOEParamComponent::setSelected(bool) {}
void NOEParamComponent::clearRealtimeFeedback() {}
void NOEParamComponent::updateRealtimeFeedback(const synth_feedback_t&) {}

void NOEParamComponent::commitValue(uint8_t value)
{
    editor.editPatch(metapatch_edit_set(coords, value));
}

void NOEParamComponent::resetToDefault()
{
    editor.editPatch(metapatch_edit_reset(coords));
}

juce::String NOEParamComponent::latin1(const char* text)
{
    return text == nullptr ? juce::String() : metapatch_latin1_to_string(text, std::strlen(text));
}

const uint8_t* NOEParamComponent::moduleBytes(const metapatch_patch_t& patch, metapatch_param_coords_t c)
{
    if (c.section >= METAPATCH_SECTION_COUNT || c.slot >= metapatch_sections[c.section].slot_count)
        return nullptr;
    return patch.slot(c.section, c.slot);
}

const metapatch_module_type_t* NOEParamComponent::moduleType(const metapatch_patch_t& patch,
                                                             metapatch_param_coords_t c)
{
    const uint8_t* bytes = moduleBytes(patch, c);
    if (bytes == nullptr)
        return nullptr;
    const metapatch_section_t& section = metapatch_sections[c.section];
    int typeIndex = 0;
    if (section.typed)
        typeIndex = bytes[0];
    else if (section.type_count >= 2)
        typeIndex = c.slot;
    if (section.types == nullptr || typeIndex >= section.type_count)
        return nullptr;
    return &section.types[typeIndex];
}

bool NOEParamComponent::readParam(const metapatch_patch_t& patch, metapatch_param_coords_t c, uint8_t& out)
{
    const auto* type = moduleType(patch, c);
    if (type == nullptr || c.param >= type->param_count)
        return false;
    out = moduleBytes(patch, c)[c.param];
    return true;
}

void NOEParamComponent::updateFromPatch(const metapatch_change_set_t& changes)
{
    const int module = metapatch_module_index(coords.section, coords.slot);
    if (module < 0)
        return;
    const uint8_t entry = changes.modules[module];
    if (entry == METAPATCH_CHANGE_NONE || (entry < 32 && entry != coords.param))
        return;
    const metapatch_patch_t* patch = editor.getCurrentPatch();
    uint8_t value = 0;
    if (patch != nullptr && readParam(*patch, coords, value))
        setValue(value, coords.param);
}

bool NOEParamComponent::followHover(const juce::MouseEvent& e)
{
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over == hovered)
        return false;
    hovered = over;
    return true;
}

void NOEParamComponent::updateBoxStatus(bool overBox, bool force, bool& overValueBox, bool boxHasStatus,
                                        const juce::String& title, const juce::String& text)
{
    if (overBox == overValueBox && !force)
        return;
    overValueBox = overBox;
    if (overBox)
    {
        if (boxHasStatus)
            editor.showStatusMessage(title, text);
    }
    else if (hovered)
        editor.showStatusMessage(latin1(param->label), latin1(param->description));
}

void NOEParamComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}

void NOEParamComponent::mouseEnter(const juce::MouseEvent&)
{
    if (noeHoverEnter(*this, editor, latin1(param->label), latin1(param->description)))
        hovered = true;
}

void NOEParamComponent::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
    hovered = false;
}

void NOEParamComponent::enablementChanged()
{
    // Disabled under the pointer (a dialog, a rebuilt panel): no highlight or help stays.
    if (isEnabled())
        return;
    noeHoverDropped(*this, editor);
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}
