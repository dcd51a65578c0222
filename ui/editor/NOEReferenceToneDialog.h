#pragma once
// "12edo with reference tone (A4)...": a dialog with one frequency field.
#include <juce_gui_basics/juce_gui_basics.h>

namespace NOEReferenceToneDialog
{
inline const char* const title = "12edo with reference tone";
inline const char* const fieldName = "hz";
inline const char* const invalidTitle = "Invalid Frequency";
inline const char* const invalidMessage = "Please enter a frequency between 1 and 15999 Hz.";
constexpr int okResult = 1;
constexpr int cancelResult = 0;

// Adds to a window (titled `title`, empty message) the field, holding "440"
// and taking at most five digits, and the OK (Return) and Cancel (Escape)
// buttons. Once the window shows, the field gets the keyboard focus.
void populate(juce::AlertWindow& window);

// The field's leading decimal digits as a number, 0 when it does not begin
// with a digit (a longer number reads as 99999, out of range like it).
int readFrequency(const juce::String& text);

constexpr bool isValidFrequency(int hz)
{
    return hz >= 1 && hz <= 15999;
}

// The window's field read as a frequency the dialog takes, or 0 when it is
// out of range (empty, 0, 16000 and above).
int enteredFrequency(juce::AlertWindow& window);

// The slot name of a reference-tone tuning, "A4=432Hz".
juce::String slotName(int hz);
} // namespace NOEReferenceToneDialog
