#pragma once
// "12edo with reference tone (A4)...": a dialog with one frequency field.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace NOEReferenceToneDialog
{
inline const char* const title = "12edo with reference tone";
inline const char* const fieldName = "hz";
inline const char* const invalidTitle = "Invalid Frequency";
inline const char* const invalidMessage = "Please enter a frequency between 1 and 15999 Hz.";
constexpr int okResult = 1;
constexpr int cancelResult = 0;

// Adds to a window (titled `title`, empty message) the field, holding "440"
// and taking at most five digits and a point with three after it, and the OK
// (Return) and Cancel (Escape) buttons. Once the window shows, the field gets
// the keyboard focus. A pasted text the field would change is refused whole,
// with the alert `refusePaste` makes of the sentence that says so.
void populate(juce::AlertWindow& window,
              std::function<std::unique_ptr<juce::AlertWindow>(const juce::String&)> refusePaste = {});
// That alert's message: the sentence, then invalidMessage.
juce::String pasteRefusedMessage(const juce::String& sentence);

// The field's text as a frequency in millihertz: "432.5" is 432500; 0 when it
// begins with neither a digit nor a point (a longer number reads as 99999 Hz,
// out of range like it).
int readMillihertz(const juce::String& text);

// 1 Hz to 15999 Hz, fractions within included (15999.5 is above it).
constexpr bool isValidMillihertz(int millihertz)
{
    return millihertz >= 1000 && millihertz <= 15999000;
}

// The window's field read as a frequency the dialog takes, in millihertz, or
// 0 when it is out of range (empty, below 1 Hz, above 15999 Hz).
int enteredMillihertz(juce::AlertWindow& window);

// The slot name of a reference-tone tuning: "A4=432Hz", "A4=432.5Hz".
juce::String slotName(int millihertz);
} // namespace NOEReferenceToneDialog
