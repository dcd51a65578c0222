#include "ui/components/NOEToolbarKnob.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOEDragLaw.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int bubbleDelayMs = 350;
} // namespace

NOEToolbarKnob::NOEToolbarKnob(NOEEditor& e) : editor(e), bubble(*this, juce::BubbleComponent::right)
{
    bubbleTimer.callback = [this] { showBubble(); };
}

NOEToolbarKnob::~NOEToolbarKnob()
{
    bubbleTimer.stopTimer();
    hideBubble();
}

void NOEToolbarKnob::showBubble()
{
    bubbleTimer.stopTimer();
    if (!valueText || !(hover || dragging))
        return;
    // On the window rather than inside the toolbar strip, which would clip it.
    auto* host = dynamic_cast<juce::Component*>(&editor);
    if (host == nullptr || !host->isParentOf(this))
        host = getParentComponent();
    if (host == nullptr)
        return;
    if (!bubbleShown)
    {
        bubbleShown = true;
        bubble.attach(*host);
    }
    bubble.text = valueText(value);
    bubble.setPosition(this, 2);
    bubble.repaint();
}

void NOEToolbarKnob::hideBubble()
{
    bubbleTimer.stopTimer();
    bubble.detach();
    bubbleShown = false;
}

void NOEToolbarKnob::enablementChanged()
{
    // A dialog disables the window: no bubble or highlight stays above it.
    if (isEnabled())
        return;
    noeHoverDropped(*this, editor);
    hideBubble();
    dragging = false;
    hover = false;
    repaint();
}

void NOEToolbarKnob::setInfo(const juce::String& newName, const juce::String& newDescription)
{
    name = newName;
    description = newDescription;
    repaint();
}

void NOEToolbarKnob::setValue(uint8_t newValue)
{
    if (value == newValue && accumulatedValue == (float) newValue)
        return;
    value = newValue;
    accumulatedValue = newValue;
    repaint();
    // An undo or a restored state under a still pointer: the bubble follows.
    if (bubbleShown)
        showBubble();
}

float NOEToolbarKnob::speedFactor(int step)
{
    return noeDragSpeedFactor(step);
}

void NOEToolbarKnob::dragTo(int offset, bool fine)
{
    if (offset != 0)
        movedSincePress = true;
    int step = offset - lastDragOffset;
    if (fine)
        step = (step > 0) - (step < 0);
    lastDragOffset = offset;

    const float candidate = std::clamp((float) value - speedFactor(step) * (float) step, 0.0f, 255.0f);
    if (candidate == (float) value)
        return;
    // The first change of a press opens the gesture, also when the first
    // movement itself changed nothing (a knob at 255 pushed further up).
    const bool begins = !inGesture;
    if (begins)
        inGesture = true;
    value = (uint8_t) candidate;
    accumulatedValue = candidate;
    if (onValueChange)
        onValueChange(value, begins);
    repaint();
    if (bubbleShown)
        showBubble();
}

void NOEToolbarKnob::wheelBy(float deltaY)
{
    if (!std::isfinite(deltaY))
        return;
    accumulatedValue = std::clamp(accumulatedValue + 100.0f * deltaY, -1.0f, 256.0f);
    const auto next = (uint8_t) std::clamp((int) accumulatedValue, 0, 255);
    if (next == value)
        return;
    value = next;
    if (onValueChange)
        onValueChange(next, !inGesture);
    inGesture = true;
    repaint();
    showBubble();
}

void NOEToolbarKnob::doubleClickReset()
{
    value = defaultValue;
    accumulatedValue = defaultValue;
    if (onValueChange)
        onValueChange(defaultValue, false);
    repaint();
    if (bubbleShown)
        showBubble();
}

void NOEToolbarKnob::mouseEnter(const juce::MouseEvent&)
{
    if (!noeHoverEnter(*this, editor, name, description))
        return;
    hover = true;
    if (!bubbleShown && !bubbleTimer.isTimerRunning())
        bubbleTimer.startTimer(bubbleDelayMs);
}

void NOEToolbarKnob::mouseExit(const juce::MouseEvent&)
{
    // The bubble goes with the pointer also while a dialog disables the knob.
    hideBubble();
    if (!noeHoverExit(*this, editor))
        return;
    if (!dragging)
        inGesture = false;
    hover = false;
}

void NOEToolbarKnob::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    dragging = true;
    movedSincePress = false;
    lastDragOffset = 0;
    showBubble();
}

void NOEToolbarKnob::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !dragging)
        return;
    dragTo(juce::roundToInt(e.position.y - e.mouseDownPosition.y), e.mods.isShiftDown());
}

void NOEToolbarKnob::mouseUp(const juce::MouseEvent& e)
{
    inGesture = false;
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    dragging = false;
    if (e.getNumberOfClicks() == 2)
        doubleClickReset();
}

void NOEToolbarKnob::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled())
        return;
    wheelBy(wheel.deltaY);
}

void NOEToolbarKnob::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(findColour(darkAccentColourId));

    const float s = (float) std::max(0, std::min(w - 6, h - 6));
    const float r = std::max(1.0f, s / 2.0f - 1.0f);
    const float cx = (float) ((w - 6) / 2 + 3), cy = (float) ((h - 6) / 2 + 3);
    const float t = 1.25f * std::max(1.5f, 0.045f * s);
    const juce::PathStrokeType stroke(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float pi = juce::MathConstants<float>::pi;
    const float sweep = (float) value * 1.6f * pi / 255.0f;

    juce::Path track;
    track.addCentredArc(cx, cy, r, r, 0.0f, 1.2f * pi, 2.8f * pi, true);
    g.setColour(findColour(accentColourId).interpolatedWith(findColour(darkAccentColourId), 0.57f));
    g.strokePath(track, stroke);

    const auto foreground = findColour(darkAccentTextColourId);
    if (value > 0)
    {
        juce::Path arc;
        arc.addCentredArc(cx, cy, r, r, 0.0f, 1.2f * pi, 1.2f * pi + sweep, true);
        g.setColour(foreground);
        g.strokePath(arc, stroke);
    }

    const float body = std::max(0.0f, r - 0.1f * s);
    g.setColour(findColour(accentColourId));
    g.fillEllipse(cx - body, cy - body, 2.0f * body, 2.0f * body);

    const float theta = 0.7f * pi + sweep;
    const float c = std::cos(theta), sn = std::sin(theta);
    g.setColour(foreground);
    g.drawLine(cx + 0.1f * s * c, cy + 0.1f * s * sn, cx + 0.325f * s * c, cy + 0.325f * s * sn, t);
}
