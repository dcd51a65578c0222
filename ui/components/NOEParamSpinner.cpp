#include "ui/components/NOEParamSpinner.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamListWidgets.h"

#include <algorithm>
#include <cmath>

// --- In-place editor ----------------------------------------------------------------------------

void NOEParamSpinner::FocusAwareTextEditor::mouseDown(const juce::MouseEvent& e)
{
    // A press on the editor itself arrives twice: once directly, once as a global listener.
    if (e.eventTime == lastPress && e.eventComponent == this)
        return;
    lastPress = e.eventTime;
    if (!getScreenBounds().contains(e.getScreenPosition()))
    {
        if (hasKeyboardFocus(true))
            giveAwayKeyboardFocus();
        if (onFocusLost)
            onFocusLost();
        return;
    }
    if (e.eventComponent != this || e.mods.isPopupMenu())
        return;
    juce::TextEditor::mouseDown(e);
}

void NOEParamSpinner::FocusAwareTextEditor::parentHierarchyChanged()
{
    juce::TextEditor::parentHierarchyChanged();
    const bool hasParent = getParentComponent() != nullptr;
    if (hasParent && !listening)
        juce::Desktop::getInstance().addGlobalMouseListener(this);
    else if (!hasParent && listening)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    listening = hasParent;
}

// --- Spinner ------------------------------------------------------------------------------------

NOEParamSpinner::NOEParamSpinner(NOEEditor& e, metapatch_param_coords_t c, const metapatch_param_t& p)
    : NOEParamComponent(e, c, p)
{
    if (const auto* vt = p.value_type)
    {
        minimum = vt->min;
        maximum = vt->max;
        showsInfinite = vt->role == METAPATCH_ROLE_TYPE_LIST;
    }
    updateText();
}

NOEParamSpinner::~NOEParamSpinner()
{
    stopTimer();
    if (editing)
        removeChildComponent(&textEditor);
}

void NOEParamSpinner::updateText()
{
    valueText = showsInfinite && value == 0 ? juce::String("Infinite") : juce::String(value);
    repaint();
}

void NOEParamSpinner::setValue(uint8_t v, int)
{
    if (v == value)
        return;
    value = v;
    updateText();
}

void NOEParamSpinner::setAndCommit(int newValue)
{
    value = newValue;
    commitValue((uint8_t) newValue);
    updateText();
}

void NOEParamSpinner::computeBox()
{
    const int h4 = std::max(0, getHeight() - 4);
    boxBounds = { 10.0f, (float) ((h4 - 16) / 2 + 2), (float) std::max(0, getWidth() - 20), 16.0f };
}

void NOEParamSpinner::resized()
{
    computeBox();
}

NOEParamSpinner::Zone NOEParamSpinner::zoneAt(juce::Point<int> pos) const
{
    const float right = boxBounds.getRight(), top = boxBounds.getY();
    const float left = boxBounds.getWidth() < 10.0f ? boxBounds.getX() : right - 10.0f;
    const float x = (float) pos.x, y = (float) pos.y;
    if (x >= left && x < right && y >= top && y < top + 16.0f)
        return y < top + 8.0f ? upZone : downZone;
    return valueZone;
}

void NOEParamSpinner::press(Zone zone, bool doubleClick)
{
    repeatStep = 0;
    repeatCount = 0;
    dragDirection = 0;
    undoSuppressed = false;
    if (zone != valueZone)
    {
        const int step = zone == upZone ? 1 : -1;
        const int next = step > 0 ? std::max(std::min(value + 1, maximum), minimum)
                                  : std::min(std::max(value - 1, minimum), maximum);
        if (next != value)
            setAndCommit(next);
        // The whole press is one undo step, however long the auto-repeat runs.
        undoSuppressed = true;
        editor.setSuppressUndo(true);
        repeatStep = step;
        startTimer(400);
        valueAtPress = value;
        pressed = true;
        repaint();
        return;
    }
    if (doubleClick)
    {
        showTextEditor();
        pressed = false;
        return;
    }
    valueAtPress = value;
    pressed = true;
    repaint();
}

void NOEParamSpinner::timerCallback()
{
    const int c = repeatCount++;
    if (c == 0)
        startTimer(250);
    else if (c == 4)
        startTimer(100);
    else if (c == 19)
        startTimer(75);
    else
    {
        const int next = std::clamp(value + repeatStep, minimum, std::max(minimum, maximum));
        if (next != value)
            setAndCommit(next);
        valueAtPress = value;
    }
}

void NOEParamSpinner::dragBy(int pixels)
{
    const int range = maximum - minimum;
    const float rate = range < 10 ? 0.1f : (float) range / 127.0f;
    const float delta = rate * (float) pixels;
    const int next = std::clamp((int) ((float) valueAtPress - delta), minimum, std::max(minimum, maximum));
    if (next != value)
    {
        stopTimer();
        setAndCommit(next);
        if (!undoSuppressed)
        {
            undoSuppressed = true;
            editor.setSuppressUndo(true);
        }
    }
    dragDirection = delta > 0.0f ? -1 : delta < 0.0f ? 1 : 0;
}

void NOEParamSpinner::release()
{
    dragDirection = 0;
    stopTimer();
    if (undoSuppressed)
        editor.setSuppressUndo(false);
    pressed = false;
    undoSuppressed = false;
    repaint();
}

void NOEParamSpinner::mouseEnter(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    NOEParamComponent::mouseEnter(e);
    repaint();
}

void NOEParamSpinner::mouseExit(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    NOEParamComponent::mouseExit(e);
    repaint();
}

void NOEParamSpinner::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (e.mods.isPopupMenu())
    {
        mouseExit(e);
        juce::PopupMenu menu;
        menu.addItem(1, "Edit value...");
        menu.addItem(2, "Reset");
        showWidgetMenu(*this, std::move(menu), &NOEParamSpinner::handleContextMenuResult);
        return;
    }
    if (e.mods.isLeftButtonDown())
        press(zoneAt(e.getPosition()), e.getNumberOfClicks() == 2);
}

void NOEParamSpinner::handleContextMenuResult(int result)
{
    if (result == 1)
        showTextEditor();
    else if (result == 2)
        editor.editPatch(metapatch_edit_reset(coords));
}

void NOEParamSpinner::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    if (followHover(e))
        repaint();
    dragBy(juce::roundToInt(e.position.y - e.mouseDownPosition.y));
}

void NOEParamSpinner::mouseUp(const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isLeftButtonDown())
        release();
}

int NOEParamSpinner::parseTypedNumber(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (!p.isEmpty() && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    long long number = 0;
    while (*p >= '0' && *p <= '9')
    {
        number = std::min<long long>(number * 10 + (*p - '0'), 1000000000LL); // far outside every range
        ++p;
    }
    return (int) (negative ? -number : number);
}

void NOEParamSpinner::showTextEditor()
{
    if (param->value_type == nullptr || editing)
        return;
    textEditor.setText(juce::String(value), false);
    const auto area = boxBounds.expanded(2.0f);
    textEditor.setBounds(juce::roundToInt(area.getX()), juce::roundToInt(area.getY()),
                         std::max(0, (int) area.getWidth()), std::max(0, (int) area.getHeight()));
    textEditor.applyFontToAllText(noeFont(11.0f, true, 0.0f));
    textEditor.setSelectAllWhenFocused(true);
    textEditor.setEscapeAndReturnKeysConsumed(false);
    textEditor.onFocusLost = [this] { closeTextEditor(false); };
    addAndMakeVisible(textEditor);
    editing = true;
    textEditor.grabKeyboardFocus();
}

void NOEParamSpinner::closeTextEditor(bool commit)
{
    if (!editing)
        return;
    editing = false;
    if (commit)
    {
        const int typed = parseTypedNumber(textEditor.getText());
        const auto* vt = param->value_type;
        if (vt != nullptr && typed >= vt->min && typed <= vt->max)
        {
            const int next = std::clamp(typed, minimum, std::max(minimum, maximum));
            if (next != value)
                setAndCommit(next);
        }
    }
    textEditor.onFocusLost = nullptr;
    removeChildComponent(&textEditor);
    repaint();
}

bool NOEParamSpinner::keyPressed(const juce::KeyPress& key)
{
    if (!editing)
        return false;
    closeTextEditor(key == juce::KeyPress::returnKey);
    return true;
}

void NOEParamSpinner::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const auto B = findColour(backgroundColourId);
    g.fillAll(B);
    computeBox();
    if (pressed)
    {
        g.setColour(findColour(accentColourId));
        g.fillRoundedRectangle(boxBounds, 2.0f);
    }
    g.setColour(pressed   ? findColour(accentColourId)
                : hovered ? findColour(valueFillColourId)
                          : findColour(valueColourId).interpolatedWith(B, 0.67f));
    g.drawRoundedRectangle(boxBounds.reduced(1.0f), 2.0f, 2.0f);

    g.setColour(findColour(pressed ? accentTextColourId : textColourId));
    g.setFont(noeFont(11.0f, true, -0.03f));
    g.drawText(valueText, 14, (int) boxBounds.getY(), std::max(0, w - 34), 16, juce::Justification::centredLeft, true);

    if (!hovered && !pressed)
        return;
    const float top = boxBounds.getY();
    const auto idle = findColour(pressed ? lightAccentColourId : valueFillColourId);
    const auto active = findColour(accentTextColourId);
    juce::Path up, down;
    up.addTriangle((float) w - 19.0f, top + 6.0f, (float) w - 13.0f, top + 6.0f, (float) w - 16.0f, top + 2.0f);
    down.addTriangle((float) w - 19.0f, top + 10.0f, (float) w - 13.0f, top + 10.0f, (float) w - 16.0f, top + 14.0f);
    g.setColour(dragDirection > 0 ? active : idle);
    g.fillPath(up);
    g.setColour(dragDirection < 0 ? active : idle);
    g.fillPath(down);
}
