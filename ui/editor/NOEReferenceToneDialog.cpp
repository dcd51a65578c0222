#include "ui/editor/NOEReferenceToneDialog.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEDecimalEntry.h"

namespace NOEReferenceToneDialog
{
void populate(juce::AlertWindow& window,
              std::function<std::unique_ptr<juce::AlertWindow>(const juce::String&)> refusePaste)
{
    window.addTextEditor(fieldName, juce::String::formatted("%d", 440), "Frequency for A4 (Hz)");
    noeSetDecimalEntryFilter(window, fieldName, 5, 3, std::move(refusePaste)); // millihertz, as a tuning holds it
    window.addButton("OK", okResult, juce::KeyPress(juce::KeyPress::returnKey));
    window.addButton("Cancel", cancelResult, juce::KeyPress(juce::KeyPress::escapeKey));
    noeKeepTextFieldFocused(window, fieldName);
}

juce::String pasteRefusedMessage(const juce::String& sentence)
{
    return sentence + " " + invalidMessage;
}

int readMillihertz(const juce::String& text)
{
    return noeReadDecimalEntry(text).inThousandths();
}

int enteredMillihertz(juce::AlertWindow& window)
{
    const juce::TextEditor* field = window.getTextEditor(fieldName);
    const int millihertz = field != nullptr ? readMillihertz(field->getText()) : 0;
    return isValidMillihertz(millihertz) ? millihertz : 0;
}

juce::String slotName(int millihertz)
{
    return "A4=" + noeThousandthsText(millihertz) + "Hz";
}
} // namespace NOEReferenceToneDialog
