#include "ui/editor/NOEReferenceToneDialog.h"
#include "ui/editor/NOEAlertWindow.h"

namespace NOEReferenceToneDialog
{
void populate(juce::AlertWindow& window)
{
    window.addTextEditor(fieldName, juce::String::formatted("%d", 440), "Frequency for A4 (Hz)");
    if (auto* field = window.getTextEditor(fieldName))
        field->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(5, "0123456789"), true);
    window.addButton("OK", okResult, juce::KeyPress(juce::KeyPress::returnKey));
    window.addButton("Cancel", cancelResult, juce::KeyPress(juce::KeyPress::escapeKey));
    noeKeepTextFieldFocused(window, fieldName);
}

int readFrequency(const juce::String& text)
{
    int value = 0;
    for (int i = 0; i < text.length() && juce::CharacterFunctions::isDigit(text[i]); ++i)
        value = juce::jmin(value * 10 + (int) (text[i] - '0'), 99999); // beyond the range either way
    return value;
}

int enteredFrequency(juce::AlertWindow& window)
{
    const juce::TextEditor* field = window.getTextEditor(fieldName);
    const int hz = field != nullptr ? readFrequency(field->getText()) : 0;
    return isValidFrequency(hz) ? hz : 0;
}

juce::String slotName(int hz)
{
    return "A4=" + juce::String(hz) + "Hz";
}
} // namespace NOEReferenceToneDialog
