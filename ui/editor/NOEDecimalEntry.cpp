#include "ui/editor/NOEDecimalEntry.h"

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
    DecimalEntryFilter(int wholeDigits, int fractionDigits) : wholeDigits(wholeDigits), fractionDigits(fractionDigits)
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
        juce::String kept;
        for (auto c : input)
        {
            if (c == ',')
                c = '.';
            if ((c == '.' || isDigit(c)) && fits(before + kept + juce::String::charToString(c) + after))
                kept += juce::String::charToString(c);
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
};
} // namespace

juce::TextEditor::InputFilter* noeDecimalEntryFilter(int wholeDigits, int fractionDigits)
{
    return new DecimalEntryFilter(wholeDigits, fractionDigits);
}
