#include "ui/editor/NOEDecimalEntry.h"

#include "ui/editor/NOEAlertWindow.h"

namespace
{
// ASCII digits only: the number is read as written in them.
bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

NOEDecimalEntry noeReadDecimalEntry(const juce::String& text, int wholeCap)
{
    NOEDecimalEntry e;
    auto t = text.getCharPointer();
    for (; isDigit(*t); ++t)
        e.whole = juce::jmin(e.whole * 10 + (int) (*t - '0'), wholeCap);
    if (*t != '.')
        return e;
    ++t;
    for (int scale = 100; scale > 0 && isDigit(*t); scale /= 10, ++t)
        e.thousandths += (int) (*t - '0') * scale;
    e.fraction = e.thousandths > 0;
    return e;
}

juce::String noeThousandthsText(int thousandths)
{
    juce::String text(thousandths / 1000);
    if (const int rest = thousandths % 1000; rest != 0)
        text << "." << juce::String(rest).paddedLeft('0', 3).trimCharactersAtEnd("0");
    return text;
}

namespace
{
class DecimalEntryFilter final : public juce::TextEditor::InputFilter
{
public:
    DecimalEntryFilter(int wholeDigits, int fractionDigits, std::function<void(const juce::String&)> onRefusedPaste)
        : wholeDigits(wholeDigits), fractionDigits(fractionDigits), onRefusedPaste(std::move(onRefusedPaste))
    {
    }

    juce::String filterNewText(juce::TextEditor& field, const juce::String& input) override
    {
        // The typed text replaces the selection; each character is kept when
        // the field's whole text still has the number's shape with it.
        const juce::String text = field.getText();
        const auto selection = field.getHighlightedRegion();
        const juce::String before = text.substring(0, selection.getStart());
        const juce::String after = text.substring(selection.getEnd());
        const bool pasted = input.length() > 1;
        const juce::String given = pasted ? input.trim() : input;
        juce::String kept;
        for (auto c : given)
        {
            if (c == ',')
                c = '.';
            if ((c == '.' || isDigit(c)) && fits(before + kept + juce::String::charToString(c) + after))
                kept += juce::String::charToString(c);
        }
        // A paste is taken as it is or not at all: "1e3" is never 13, "-5" never 5.
        if (pasted && kept.length() != given.length())
        {
            if (onRefusedPaste)
                juce::MessageManager::callAsync([call = onRefusedPaste,
                                                 sentence = noePastedRefusal(wholeDigits, fractionDigits, input)]
                                                { call(sentence); });
            return field.getHighlightedText(); // what it replaced stays
        }
        return kept;
    }

private:
    bool fits(const juce::String& text) const
    {
        const int point = text.indexOfChar('.');
        if (point < 0)
            return text.length() <= wholeDigits;
        return text.lastIndexOfChar('.') == point && point <= wholeDigits && text.length() - point - 1 <= fractionDigits;
    }

    const int wholeDigits, fractionDigits;
    const std::function<void(const juce::String&)> onRefusedPaste;
};
} // namespace

juce::TextEditor::InputFilter* noeDecimalEntryFilter(int wholeDigits, int fractionDigits,
                                                     std::function<void(const juce::String&)> onRefusedPaste)
{
    return new DecimalEntryFilter(wholeDigits, fractionDigits, std::move(onRefusedPaste));
}

juce::String noePastedRefusal(int wholeDigits, int fractionDigits, const juce::String& pasted)
{
    // The pasted text on one line, a long one cut.
    auto shown = pasted.trim().replaceCharacters("\r\n\t", "   ");
    if (shown.length() > 40)
        shown = shown.substring(0, 40) + "...";
    return "The field takes digits and at most one point (up to " + juce::String(wholeDigits) + " digits before it and "
           + juce::String(fractionDigits) + " after it), so it does not take the pasted text \"" + shown + "\".";
}

void noeSetDecimalEntryFilter(juce::AlertWindow& window, const juce::String& fieldName, int wholeDigits,
                              int fractionDigits,
                              std::function<std::unique_ptr<juce::AlertWindow>(const juce::String&)> makeRefusal)
{
    auto* field = window.getTextEditor(fieldName);
    if (field == nullptr)
        return;
    juce::Component::SafePointer<juce::AlertWindow> safe(&window);
    field->setInputFilter(noeDecimalEntryFilter(wholeDigits, fractionDigits,
                                                [safe, fieldName, makeRefusal](const juce::String& sentence)
                                                {
                                                    if (safe != nullptr && makeRefusal)
                                                        noeShowRefusalAbove(*safe, fieldName, makeRefusal(sentence));
                                                }),
                          true);
}
