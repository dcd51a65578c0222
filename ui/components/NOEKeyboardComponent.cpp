#include "ui/components/NOEKeyboardComponent.h"

NOEKeyboardComponent::NOEKeyboardComponent(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::KeyboardComponentBase::horizontalKeyboard)
{
}

void NOEKeyboardComponent::releasePointer()
{
    // A pointer event beside every key: the base class ends the source's held
    // note and clears its hovered key, as when the pointer leaves.
    const juce::Point<float> away(-1.0e6f, -1.0e6f);
    const auto now = juce::Time::getCurrentTime();
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        juce::MidiKeyboardComponent::mouseExit(juce::MouseEvent(
            source, away, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, this, this, now, away, now, 0,
            false));
}

void NOEKeyboardComponent::enablementChanged()
{
    juce::MidiKeyboardComponent::enablementChanged();
    if (!isEnabled())
        releasePointer();
}

void NOEKeyboardComponent::timerCallback()
{
    juce::MidiKeyboardComponent::timerCallback();
    // A modal component that does not disable the window (a menu) blocks the
    // mouse-up just the same.
    if (isCurrentlyBlockedByAnotherModalComponent())
        releasePointer();
}

void NOEKeyboardComponent::tintHovered(juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver)
{
    if (!isOver || isDown)
        return;
    g.setColour(findColour(mouseOverKeyOverlayColourId).withMultipliedAlpha(hoverAlpha));
    g.fillRect(area);
}

void NOEKeyboardComponent::drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                         bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    // Drawn as playing only when it plays; the hover goes over it faintly.
    juce::MidiKeyboardComponent::drawWhiteNote(note, g, area, isDown, isOver && isDown, lineColour, textColour);
    tintHovered(g, area, isDown, isOver);
}

void NOEKeyboardComponent::drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                         bool isOver, juce::Colour noteFillColour)
{
    juce::MidiKeyboardComponent::drawBlackNote(note, g, area, isDown, isOver && isDown, noteFillColour);
    tintHovered(g, area, isDown, isOver);
}
