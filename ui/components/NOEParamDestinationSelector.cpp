#include "ui/components/NOEParamDestinationSelector.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamListWidgets.h"
#include "ui/components/NOEPopupMenu.h"

#include <algorithm>
#include <cmath>

NOEParamDestinationSelector::NOEParamDestinationSelector(NOEEditor& e, metapatch_param_coords_t c,
                                                         const metapatch_param_t& p)
    : NOEParamComponent(e, c, p)
{
    setBufferedToImage(true);
    updateTexts();
}

void NOEParamDestinationSelector::setValue(uint8_t v, int parameterIndex)
{
    if (parameterIndex == 1)
        moduleCode = v;
    else if (parameterIndex == 2)
        destinationIndex = v;
    updateTexts();
}

void NOEParamDestinationSelector::updateTexts()
{
    // The bytes come from the patch: a code of 64 or more, an index beyond
    // the list or an empty module names no destination.
    destinationValid = false;
    metapatch_module_coords_t module{};
    const auto* patch = editor.getCurrentPatch();
    const auto* entry = moduleListEntry(moduleCode);
    if (patch != nullptr && entry != nullptr && metapatch_module_coords_of_code(moduleCode, &module))
    {
        const auto* type = moduleType(*patch, { module.section, module.slot, 0 });
        const auto d = metapatch_resolve_destination(type, destinationIndex);
        const char *name = nullptr, *description = nullptr;
        if (d.kind == METAPATCH_DESTINATION_PARAM)
            name = type->params[d.index].label, description = type->params[d.index].description;
        else if (d.kind == METAPATCH_DESTINATION_EXTRA)
            name = type->extras[d.index].label, description = type->extras[d.index].description;
        if (d.kind != METAPATCH_DESTINATION_NONE)
        {
            moduleText = latin1(entry->label);
            destinationText = latin1(name);
            statusTitle = moduleText + " > " + destinationText;
            statusText = latin1(description);
            destinationValid = true;
        }
    }
    repaint();
}

void NOEParamDestinationSelector::updateStatusZone(juce::Point<int> pos, bool force)
{
    const juce::Rectangle<int> zone(2, (getHeight() - 20) / 2 + 2, getWidth() - 4, 16);
    updateBoxStatus(zone.contains(pos), force, overValueBox, destinationValid, statusTitle, statusText);
}

void NOEParamDestinationSelector::leave()
{
    hovered = false;
    overValueBox = false;
    noeHoverExit(*this, editor);
    repaint();
}

void NOEParamDestinationSelector::mouseMove(const juce::MouseEvent& e)
{
    if (isEnabled())
        updateStatusZone(e.getPosition(), false);
}

void NOEParamDestinationSelector::mouseEnter(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    NOEParamComponent::mouseEnter(e);
    updateStatusZone(e.getPosition(), true);
    repaint();
}

void NOEParamDestinationSelector::mouseExit(const juce::MouseEvent&)
{
    leave();
}

juce::PopupMenu NOEParamDestinationSelector::createContextMenu() const
{
    juce::PopupMenu menu;
    if (const auto* entry = moduleListEntry(moduleCode))
        menu.addItem(1, "Go to " + latin1(entry->short_label));
    return menu;
}

void NOEParamDestinationSelector::handleContextMenuResult(int result)
{
    metapatch_module_coords_t module{};
    if (result == 1 && metapatch_module_coords_of_code(moduleCode, &module))
        editor.setSelectedModule(module);
}

juce::PopupMenu NOEParamDestinationSelector::createDestinationMenuForValue() const
{
    const auto* patch = editor.getCurrentPatch();
    return patch != nullptr ? createDestinationMenu(moduleCode, destinationIndex, *patch) : juce::PopupMenu();
}

void NOEParamDestinationSelector::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (e.mods.isPopupMenu())
    {
        leave();
        auto menu = createContextMenu();
        if (menu.getNumItems() > 0)
            showWidgetMenu(*this, std::move(menu), &NOEParamDestinationSelector::handleContextMenuResult);
        return;
    }
    if (!e.mods.isLeftButtonDown())
        return;
    pressed = true;
    repaint();
    if (param->value_type == nullptr)
        return;
    menuShowing = true;
    const auto screen = getScreenPosition();
    const juce::Rectangle<int> area(screen.x + 2, screen.y + (getHeight() - 22) / 2 + 2, getWidth() - 4, 18);
    showWidgetMenu(*this, createDestinationMenuForValue(), &NOEParamDestinationSelector::handleDestinationMenuResult,
                   juce::PopupMenu::Options().withTargetScreenArea(area).withStandardItemHeight(16));
}

void NOEParamDestinationSelector::handleDestinationMenuResult(int r)
{
    menuShowing = false;
    pressed = false;
    leave();
    if (r <= 0 || (r & 0xFF) > 128)
        return;
    const int code = (r >> 8) & 0xFF, index = r & 0xFF;
    const metapatch_param_coords_t indexCoords{ coords.section, coords.slot, (uint8_t) (coords.param + 1) };
    if (code != moduleCode)
    {
        moduleCode = code;
        commitValue((uint8_t) code); // byte 1, with the undo snapshot
        if (index != destinationIndex)
        {
            destinationIndex = index;
            editor.setSuppressUndo(true);
            editor.editPatch(metapatch_edit_set(indexCoords, (uint8_t) index));
            editor.setSuppressUndo(false);
        }
        updateTexts();
    }
    else if (index != destinationIndex)
    {
        destinationIndex = index;
        editor.editPatch(metapatch_edit_set(indexCoords, (uint8_t) index));
        updateTexts();
    }
    else
        repaint();
}

void NOEParamDestinationSelector::mouseDrag(const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isLeftButtonDown() && followHover(e))
        repaint();
}

void NOEParamDestinationSelector::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown() || menuShowing)
        return;
    pressed = false;
    repaint();
}

void NOEParamDestinationSelector::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto B = findColour(backgroundColourId);
    g.fillAll(B);
    const float s = h < 37 ? 11.0f : (float) h / 3.0f;
    const int boxHeight = (int) (s + 5.0f);
    const juce::Rectangle<float> box(3.0f, (float) ((std::max(0, h - 4) - boxHeight) / 2 + 2),
                                     (float) std::max(0, w - 6), (float) boxHeight);
    const bool pressedOver = pressed && hovered;
    if (pressedOver)
    {
        g.setColour(findColour(accentColourId));
        g.fillRoundedRectangle(box, 2.0f);
    }
    const auto outline = pressed   ? findColour(accentColourId)
                         : hovered ? findColour(valueFillColourId)
                                   : findColour(valueColourId).interpolatedWith(B, 0.67f);
    g.setColour(outline);
    g.drawRoundedRectangle(box.reduced(1.0f), 2.0f, 2.0f);

    const float R = box.getRight(), c = box.getCentreY();
    juce::Path arrow;
    arrow.addTriangle(R - 9.0f, c - 2.0f, R - 3.0f, c - 2.0f, R - 6.0f, c + 2.0f);
    g.setColour(pressedOver ? findColour(accentTextColourId) : outline);
    g.fillPath(arrow);

    const float alpha = destinationValid ? 1.0f : 0.25f;
    const auto bold = noeFont(juce::jlimit(0.1f, 10000.0f, s), true, -0.03f);
    const auto plain = bold.withStyle(juce::Font::plain);
    const juce::Rectangle<int> textArea(7, (std::max(0, h - 4) - 16) / 2 + 2, std::max(0, w - 21), 16);
    const int moduleWidth = std::min(textArea.getWidth(), (int) std::ceil(bold.getStringWidthFloat(moduleText)));
    g.setFont(bold);
    g.setColour(findColour(pressedOver ? accentTextColourId : valueColourId).withMultipliedAlpha(alpha));
    g.drawText(moduleText, textArea.withWidth(moduleWidth), juce::Justification::centredLeft, true);
    g.setFont(plain);
    g.setColour(findColour(pressedOver ? accentTextColourId : textColourId).withMultipliedAlpha(alpha));
    g.drawText(" " + destinationText, textArea.withTrimmedLeft(moduleWidth), juce::Justification::centredLeft, true);
}
