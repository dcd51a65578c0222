#pragma once
// Number fields of the entry dialogs (A4 frequency, tempo): what a field lets
// through, and how its text reads.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A field's text read as a decimal number: the leading digits, then, after a
// point, up to three more as thousandths (further digits are not read). Text
// that begins with neither a digit nor a point reads as 0.
struct NOEDecimalEntry
{
    int whole = 0;       // at most wholeCap: a longer number reads as the cap
    int thousandths = 0; // 0..999
    bool fraction = false; // a point followed by a digit other than 0

    int inThousandths() const { return whole * 1000 + thousandths; }
};
NOEDecimalEntry noeReadDecimalEntry(const juce::String& text, int wholeCap = 99999);

// The number in decimal with its fraction's trailing zeros dropped: 432500
// thousandths give "432.5", 440000 give "440".
juce::String noeThousandthsText(int thousandths);

// An input filter, owned by the field: digits and one point (a comma is taken
// as the point), at most wholeDigits before it and fractionDigits after it.
// A character typed that does not fit is left out. A text pasted (several
// characters at once) that does not fit whole, once its surrounding blanks
// are trimmed, is refused whole: the field keeps its text, and
// `onRefusedPaste` (if any) is called on a later turn of the message loop
// with the sentence that says so (pastedRefusal).
juce::TextEditor::InputFilter* noeDecimalEntryFilter(int wholeDigits, int fractionDigits,
                                                     std::function<void(const juce::String&)> onRefusedPaste = {});
// "The field takes digits and at most one point (...), so it does not take
// the pasted text "1e3"."
juce::String noePastedRefusal(int wholeDigits, int fractionDigits, const juce::String& pasted);

// The field `fieldName` of `window` gets that filter; a refused paste shows
// the alert `makeRefusal` returns for the sentence above the open window
// (noeShowRefusalAbove).
void noeSetDecimalEntryFilter(juce::AlertWindow& window, const juce::String& fieldName, int wholeDigits,
                              int fractionDigits,
                              std::function<std::unique_ptr<juce::AlertWindow>(const juce::String&)> makeRefusal);
