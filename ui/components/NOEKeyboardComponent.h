#pragma once
// The on-screen keyboard. A key is lit only while its note is on. A dialog
// takes the pointer away without the keyboard hearing the mouse-up or the
// pointer's leaving, so the keyboard lets go of the pointer's note and its
// hover as soon as it is disabled or blocked by a modal component; and a key
// under a resting pointer is only tinted, never drawn as a playing key.
#include <juce_audio_utils/juce_audio_utils.h>

class NOEKeyboardComponent : public juce::MidiKeyboardComponent
{
public:
    explicit NOEKeyboardComponent(juce::MidiKeyboardState& state);

    // Ends every note the pointer holds and forgets the key under it.
    void releasePointer();

    void enablementChanged() override;
    void timerCallback() override;
    void drawWhiteNote(int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour noteFillColour) override;

    // How strongly a hovered key that does not play is tinted with the hover colour.
    static constexpr float hoverAlpha = 0.35f;

private:
    void tintHovered(juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver);
};
