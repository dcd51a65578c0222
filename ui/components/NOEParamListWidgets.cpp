#include "ui/components/NOEParamListWidgets.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEPopupMenu.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int repaintDelayMs = 30;

const metapatch_value_entry_t* entryOf(const metapatch_param_t* param, int index)
{
    return param != nullptr ? metapatch_list_entry(param->value_type, index) : nullptr;
}

juce::Colour restingOutline(const juce::Component& c)
{
    return c.findColour(valueColourId).interpolatedWith(c.findColour(backgroundColourId), 0.67f);
}

} // namespace

// --- Selector -----------------------------------------------------------------------------------

NOEParamSelector::NOEParamSelector(NOEEditor& e, metapatch_param_coords_t c, const metapatch_param_t& p)
    : NOEParamComponent(e, c, p)
{
    setBufferedToImage(true);
    const int role = p.value_type != nullptr ? p.value_type->role : 0;
    typeStyle = role == METAPATCH_ROLE_TYPE_LIST;
    valueSourceList = role == METAPATCH_ROLE_VALUE_SOURCE;
    gateSourceList = role == METAPATCH_ROLE_GATE_SOURCE;
    triggerSourceList = role == METAPATCH_ROLE_TRIGGER_SOURCE;
    pitchSourceList = role == METAPATCH_ROLE_PITCH_SOURCE;
    showsActivity = valueSourceList || gateSourceList || triggerSourceList;
    longLabels = valueSourceList && c.section == METAPATCH_SECTION_MAPPINGS;
    updateText();
}

void NOEParamSelector::scheduleRepaint()
{
    if (!isTimerRunning())
        startTimer(repaintDelayMs);
}

void NOEParamSelector::timerCallback()
{
    stopTimer();
    repaint();
}

void NOEParamSelector::updateText()
{
    // A byte from a file may name no entry: shown empty, never read past the list.
    if (const auto* entry = entryOf(param, value))
    {
        valueValid = true;
        valueText = latin1(longLabels ? entry->label : entry->short_label);
        scheduleRepaint();
        return;
    }
    valueValid = false;
    valueText.clear();
}

void NOEParamSelector::setValue(uint8_t v, int)
{
    value = v;
    updateText();
}

void NOEParamSelector::setSelected(bool b)
{
    selected = b;
    repaint();
}

void NOEParamSelector::updateRealtimeFeedback(const synth_feedback_t& snapshot)
{
    if (!showsActivity)
        return;
    float level = activityLevel;
    if (valueSourceList && value >= 0 && value < SYNTH_SOURCE_COUNT)
        level = std::isfinite(snapshot.sources[value]) ? snapshot.sources[value] : 0.0f;
    else if (gateSourceList && value >= 0 && value < SYNTH_GATE_COUNT)
        level = snapshot.gates[value] != 0 ? 1.0f : 0.0f;
    else if (triggerSourceList && value >= 0 && value < SYNTH_TRIGGER_COUNT)
    {
        const uint32_t d = snapshot.renderTime - snapshot.triggerTimes[value];
        level = d >= 1 && d <= 499 ? 1.0f - 0.002f * (float) d : 0.0f;
    }
    if (level != activityLevel)
    {
        activityLevel = level;
        activityShown = true;
        scheduleRepaint();
    }
}

void NOEParamSelector::clearRealtimeFeedback()
{
    if (!activityShown)
        return;
    activityShown = false;
    scheduleRepaint();
}

void NOEParamSelector::updateStatusZone(juce::Point<int> pos, bool force)
{
    const auto zone = typeStyle ? juce::Rectangle<int>(2, 2, getWidth() - 4, (getHeight() - 4) / 2 + 8)
                                : juce::Rectangle<int>(2, boxBounds.getY(), getWidth() - 4, boxBounds.getHeight());
    const auto* entry = entryOf(param, value);
    updateBoxStatus(pos.x > 1 && zone.contains(pos), force, overValueBox, entry != nullptr,
                    entry ? latin1(entry->label) : juce::String(), entry ? latin1(entry->description) : juce::String());
}

void NOEParamSelector::leave()
{
    hovered = false;
    overValueBox = false;
    noeHoverExit(*this, editor);
    repaint();
}

void NOEParamSelector::mouseMove(const juce::MouseEvent& e)
{
    if (isEnabled())
        updateStatusZone(e.getPosition(), false);
}

void NOEParamSelector::mouseEnter(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    NOEParamComponent::mouseEnter(e);
    updateStatusZone(e.getPosition(), true);
    repaint();
}

void NOEParamSelector::mouseExit(const juce::MouseEvent&)
{
    leave();
}

juce::PopupMenu NOEParamSelector::createValueMenuForValue() const
{
    if (param->value_type == nullptr)
        return {};
    return createValueMenu(*param->value_type, value, editor.getCurrentPatch());
}

void NOEParamSelector::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (e.mods.isPopupMenu())
    {
        leave();
        showWidgetMenu(*this, createContextMenu(), &NOEParamSelector::handleContextMenuResult);
        return;
    }
    if (!e.mods.isLeftButtonDown())
        return;
    pressed = true;
    scheduleRepaint();
    if (param->value_type == nullptr)
        return;
    menuShowing = true;
    const auto screen = getScreenBounds();
    const auto area = typeStyle ? juce::Rectangle<int>(screen.getX() + 2, screen.getY() + 2, getWidth() - 4, 16)
                                : juce::Rectangle<int>(screen.getX() + 2, screen.getY() + boxBounds.getY(),
                                                       getWidth() - 4, boxBounds.getHeight());
    showWidgetMenu(*this, createValueMenuForValue(), &NOEParamSelector::handleValueMenuResult,
                   juce::PopupMenu::Options().withTargetScreenArea(area).withStandardItemHeight(16));
}

void NOEParamSelector::handleValueMenuResult(int r)
{
    menuShowing = false;
    pressed = false;
    leave();
    const int index = r & ~NOEMenuValueBase;
    if (r >= 1 && index <= 128 && index != value && entryOf(param, index) != nullptr)
    {
        value = index;
        commitValue((uint8_t) index);
        updateText();
        return;
    }
    scheduleRepaint();
}

juce::PopupMenu NOEParamSelector::createContextMenu()
{
    juce::PopupMenu menu;
    menu.addItem(1, "Reset");
    if (!valueSourceList)
        return menu;
    int moduleCode = -1;
    if (value >= SYNTH_SOURCE_MODULATOR_1 && value < SYNTH_SOURCE_MACRO_1)
        moduleCode = metapatch_module_code(METAPATCH_SECTION_MOD, value - SYNTH_SOURCE_MODULATOR_1);
    else if (value >= SYNTH_SOURCE_MACRO_1 && value < SYNTH_SOURCE_CHORD_VELOCITY_1)
        moduleCode = metapatch_module_code(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS);
    if (const auto* module = moduleListEntry(moduleCode))
        menu.addItem(2, "Go to " + latin1(module->short_label));
    if (value >= 0 && value < NOEValueSourceCount)
    {
        const juce::String title = "MIDI Mapping for %N";
        juce::PopupMenu midi;
        if (editor.addMidiMappingItems(midi, (synth_source_t) value, false, title))
        {
            const auto* source = valueSourceEntry(value);
            menu.addSubMenu(title.replace("%N", source ? latin1(source->label) : juce::String()), midi);
        }
    }
    return menu;
}

void NOEParamSelector::handleContextMenuResult(int r)
{
    if (r == 1)
        resetToDefault();
    else if (r == 2 && valueSourceList)
    {
        if (value >= SYNTH_SOURCE_MODULATOR_1 && value < SYNTH_SOURCE_MACRO_1)
            editor.setSelectedModule({ METAPATCH_SECTION_MOD, (uint8_t) (value - SYNTH_SOURCE_MODULATOR_1) });
        else if (value >= SYNTH_SOURCE_MACRO_1 && value < SYNTH_SOURCE_CHORD_VELOCITY_1)
            editor.setSelectedModule({ METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS });
    }
}

void NOEParamSelector::mouseDrag(const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isLeftButtonDown() && followHover(e))
        repaint();
}

void NOEParamSelector::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown() || menuShowing)
        return;
    pressed = false;
    scheduleRepaint();
}

void NOEParamSelector::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto B = findColour(backgroundColourId);
    g.fillAll(B);
    const bool pressedOver = pressed && hovered;

    if (typeStyle)
    {
        auto a1 = findColour(accentColourId), a2 = findColour(lightAccentColourId);
        if (!selected)
            std::swap(a1, a2);
        boxBounds = { 2, 2, w - 4, (h - 4) / 2 + 8 };
        const juce::Rectangle<float> tab(4.0f, -4.0f, (float) std::max(0, w - 8), 22.0f);
        if (pressedOver)
            g.setColour(a1);
        else
            g.setGradientFill(juce::ColourGradient(a1, 0.0f, 0.0f, a2, 0.0f, 10.0f, false));
        g.fillRoundedRectangle(tab, 2.0f);
        const auto textColour = findColour(pressedOver ? accentTextColourId : lightAccentTextColourId);
        g.setColour(textColour);
        g.setFont(noeFont(10.0f, true, -0.04f));
        g.drawText(valueText, 7, 2, std::max(0, w - 23), 16, juce::Justification::centredLeft, true);
        juce::Path arrow;
        arrow.addTriangle((float) w - 13.0f, 8.0f, (float) w - 7.0f, 8.0f, (float) w - 10.0f, 12.0f);
        g.fillPath(arrow);
        return;
    }

    const float s = h < 37 ? 11.0f : 0.3f * (float) h;
    const float p = std::max(0.45f * s, 5.0f);
    const int boxHeight = (int) (s + p);
    boxBounds = { 3, (std::max(0, h - 4) - boxHeight) / 2 + 2, std::max(0, w - 6), boxHeight };
    const float corner = std::max(0.18f * s, 2.0f);
    const auto box = boxBounds.toFloat();
    if (pressedOver)
    {
        g.setColour(findColour(accentColourId));
        g.fillRoundedRectangle(box, corner);
    }
    auto outline = pressed ? findColour(accentColourId) : hovered ? findColour(valueFillColourId) : restingOutline(*this);
    if (showsActivity && activityShown && !pressedOver)
        outline = outline.interpolatedWith(findColour(accentColourId), std::clamp(activityLevel, 0.0f, 1.0f));
    g.setColour(outline);
    g.drawRoundedRectangle(box.reduced(corner / 2.0f), corner, corner);

    const float aw = std::max(0.8f * s, 9.0f), ah = std::max(0.18f * s, 2.0f);
    const float R = box.getRight(), c = box.getCentreY();
    juce::Path arrow;
    arrow.addTriangle(R - aw, c - ah, R - 0.33f * aw, c - ah, R - 0.66f * aw, c + ah);
    g.setColour(pressedOver ? findColour(accentTextColourId) : outline);
    g.fillPath(arrow);

    auto textColour = findColour(pressedOver ? accentTextColourId : textColourId);
    if (!valueValid)
        textColour = textColour.withMultipliedAlpha(0.25f);
    g.setColour(textColour);
    g.setFont(noeFont(juce::jlimit(0.1f, 10000.0f, s), true, -0.03f));
    const int x = (int) (p + 2.0f);
    g.drawText(valueText, x, boxBounds.getY(), std::max(0, (int) (R - aw) - x), boxBounds.getHeight(),
               juce::Justification::centredLeft, true);
}

// --- Toggles ------------------------------------------------------------------------------------

void NOEParamToggle::setValue(uint8_t v, int)
{
    value = v != 0;
    repaint();
}

void NOEParamToggle::mouseEnter(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    NOEParamComponent::mouseEnter(e);
    repaint();
}

void NOEParamToggle::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    noeHoverExit(*this, editor);
    repaint();
}

void NOEParamToggle::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (e.mods.isPopupMenu())
    {
        mouseExit(e);
        juce::PopupMenu menu;
        menu.addItem(1, "Reset");
        showWidgetMenu(*this, std::move(menu), &NOEParamToggle::handleContextMenuResult);
        return;
    }
    if (e.mods.isLeftButtonDown())
    {
        pressed = true;
        repaint();
    }
}

void NOEParamToggle::handleContextMenuResult(int result)
{
    if (result == 1)
        resetToDefault();
}

void NOEParamToggle::mouseDrag(const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isLeftButtonDown() && followHover(e))
        repaint();
}

void NOEParamToggle::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    if (pressed && getLocalBounds().contains(e.getPosition()))
    {
        value = !value;
        commitValue(value ? 1 : 0);
    }
    pressed = false;
    afterRelease(e.getPosition());
    repaint();
}

// --- Switch box ---------------------------------------------------------------------------------

NOEParamSwitchbox::NOEParamSwitchbox(NOEEditor& e, metapatch_param_coords_t c, const metapatch_param_t& p)
    : NOEParamToggle(e, c, p)
{
    setBufferedToImage(true);
    layout();
}

void NOEParamSwitchbox::layout()
{
    fontHeight = getHeight() < 37 ? 11.0f : 0.36666667f * (float) getHeight();
    font = noeFont(juce::jlimit(0.1f, 10000.0f, fontHeight), true, -0.03f);
    const auto* vt = param->value_type;
    if (vt != nullptr && vt->entry_count >= 2 && vt->entries != nullptr)
    {
        labelOn = latin1(vt->entries[1].short_label);
        labelOff = latin1(vt->entries[0].short_label);
        widthOn = std::ceil(font.getStringWidthFloat(labelOn));
        widthOff = std::ceil(font.getStringWidthFloat(labelOff));
    }
}

void NOEParamSwitchbox::lookAndFeelChanged()
{
    layout();
    repaint();
}

void NOEParamSwitchbox::updateStatusZone(juce::Point<int> pos, bool force)
{
    const juce::Rectangle<int> zone(2, (getHeight() - 20) / 2 + 2, getWidth() - 4, 16);
    const auto* entry = entryOf(param, value ? 1 : 0);
    updateBoxStatus(pos.x > 1 && zone.contains(pos), force, overValueBox, entry != nullptr,
                    entry ? latin1(entry->label) : juce::String(), entry ? latin1(entry->description) : juce::String());
}

void NOEParamSwitchbox::mouseMove(const juce::MouseEvent& e)
{
    if (isEnabled())
        updateStatusZone(e.getPosition(), false);
}

void NOEParamSwitchbox::mouseEnter(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    NOEParamToggle::mouseEnter(e);
    updateStatusZone(e.getPosition(), true);
}

void NOEParamSwitchbox::mouseExit(const juce::MouseEvent& e)
{
    overValueBox = false;
    NOEParamToggle::mouseExit(e);
}

void NOEParamSwitchbox::paint(juce::Graphics& g)
{
    const auto B = findColour(backgroundColourId);
    g.fillAll(B);
    const bool pressedOver = pressed && hovered;
    const bool shown = value != pressedOver; // a preview of the toggle while pressed
    const auto& label = shown ? labelOn : labelOff;
    const float labelWidth = shown ? widthOn : widthOff;
    const auto inner = getLocalBounds().reduced(2);
    const auto box = inner.withSizeKeepingCentre((int) labelWidth + 8, (int) (fontHeight + 5.0f)).toFloat();
    if (pressedOver)
    {
        g.setColour(findColour(accentColourId));
        g.fillRoundedRectangle(box, 2.0f);
    }
    g.setColour(pressed ? findColour(accentColourId) : hovered ? findColour(valueFillColourId) : restingOutline(*this));
    g.drawRoundedRectangle(box.reduced(1.0f), 2.0f, 2.0f);
    g.setColour(findColour(pressedOver ? accentTextColourId : textColourId));
    g.setFont(font);
    g.drawText(label, inner.withSizeKeepingCentre((int) (labelWidth + 6.0f), 16), juce::Justification::centred, true);
}

// --- Check box ----------------------------------------------------------------------------------

juce::Rectangle<float> NOEParamCheckbox::boxArea() const
{
    const auto inner = getLocalBounds().reduced(2);
    const int side = std::max(0, std::min(std::max(0, inner.getWidth()), std::max(0, inner.getHeight())) - 12);
    return inner.withSizeKeepingCentre(side, side).toFloat();
}

void NOEParamCheckbox::paint(juce::Graphics& g)
{
    const auto B = findColour(backgroundColourId);
    g.fillAll(B);
    const auto box = boxArea();
    const bool pressedOver = pressed && hovered;
    const auto fill = findColour(valueFillColourId);
    if (pressedOver)
    {
        g.setColour(fill.interpolatedWith(B, 0.87f));
        g.fillRoundedRectangle(box, 2.0f);
    }
    g.setColour(hovered ? fill : restingOutline(*this));
    g.drawRoundedRectangle(box.reduced(1.0f), 2.0f, 2.0f);

    const auto mark = box.reduced(6.0f);
    if (mark.isEmpty())
        return;
    if (value || pressedOver)
        g.setColour(findColour(valueColourId));
    else
        g.setColour(fill.interpolatedWith(B, hovered || pressed ? 0.67f : 0.87f));
    juce::Path cross;
    cross.startNewSubPath(mark.getTopLeft());
    cross.lineTo(mark.getBottomRight());
    cross.startNewSubPath(mark.getTopRight());
    cross.lineTo(mark.getBottomLeft());
    g.strokePath(cross, juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
