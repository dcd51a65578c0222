#include "ui/editor/NOEBankSlotMenu.h"

#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOEPatchFiles.h"

juce::PopupMenu noeBankSlotMenu()
{
    juce::PopupMenu menu;
    menu.addItem(1, "Rename...");
    menu.addItem(2, "Save");
    menu.addSeparator();
    menu.addItem(3, "Reset");
    menu.addItem(4, "Import...");
    menu.addItem(5, "Export...");
    return menu;
}

void noeHandleBankSlotMenuResult(NOECommandHost& host, int result)
{
    switch (result)
    {
    case 1:
        noeShowRenameDialog(host);
        break;
    case 2:
        noeSaveCurrentPatch(host);
        break;
    case 3:
        noeResetPatch(host);
        break;
    case 4:
        noeImportPatchWithChooser(host);
        break;
    case 5:
        noeExportPatchWithChooser(host);
        break;
    default:
        break;
    }
}

void noeShowBankSlotMenu(NOECommandHost& host)
{
    juce::PopupMenu menu = noeBankSlotMenu();
    menu.setLookAndFeel(&host.getEditorComponent().getLookAndFeel());
    juce::Component::SafePointer<juce::Component> safe(&host.getEditorComponent());
    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [safe, &host](int r)
                       {
                           if (safe != nullptr)
                               noeHandleBankSlotMenuResult(host, r);
                       });
}

juce::String noeRenameDialogTitle(uint64_t bankIndex)
{
    return "Rename Patch #" + juce::String(bankIndex + 1);
}

juce::String noeRenameAllowedCharacters()
{
    return juce::String("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_+()[]{}!.;,:=+$*%@#&\"'")
           + juce::String::charToString(0xB0) + "/\\?| ";
}

juce::String noePlainCounterpart(juce::juce_wchar c)
{
    // U+00C0 to U+017F, one entry each: Latin-1's letters and Latin Extended-A.
    static const char* const latin[] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",  // C0
        "D", "N", "O", "O", "O", "O", "O", "",  "O", "U", "U", "U", "U", "Y", "TH", "ss", // D0
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // E0
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y",  // F0
        "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",   // 100
        "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",   // 110
        "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",   // 120
        "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L", // 130
        "l", "L", "l", "N", "n", "N", "n", "N", "n", "'n", "N", "n", "O", "o", "O", "o",  // 140
        "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s", // 150
        "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",   // 160
        "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",   // 170
    };
    static_assert(sizeof(latin) / sizeof(latin[0]) == 0x180 - 0xC0);
    if (c >= 0xC0 && c < 0x180)
        return latin[c - 0xC0];
    switch (c)
    {
    case 0x218: return "S"; // Romanian comma below
    case 0x219: return "s";
    case 0x21A: return "T";
    case 0x21B: return "t";
    case 0xA0: // no-break spaces
    case 0x202F: return " ";
    case 0x2018: // single quotation marks
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0xB4: return "'";
    case 0x201C: // double quotation marks
    case 0x201D:
    case 0x201E: return "\"";
    case 0x2010: // hyphens and dashes, minus
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212: return "-";
    case 0x2026: return "...";
    default: return {};
    }
}

NOENameEntry noePatchNameEntry(const juce::String& input)
{
    static const juce::String allowed = noeRenameAllowedCharacters();
    NOENameEntry entry;
    for (auto t = input.getCharPointer(); !t.isEmpty();)
    {
        const juce::juce_wchar c = t.getAndAdvance();
        if (allowed.containsChar(c))
            entry.kept += juce::String::charToString(c);
        else if (const auto plain = noePlainCounterpart(c); plain.isNotEmpty())
            entry.kept += plain;
        else if (c >= ' ' && c != 0x7F && !entry.refused.containsChar(c))
            entry.refused += juce::String::charToString(c);
    }
    return entry;
}

juce::String noeRenameRuleText()
{
    return juce::String::fromUTF8("2 to 16 characters: letters A-Z a-z, digits, space and "
                                  "- _ + ( ) [ ] { } ! . ; , : = $ * % @ # & \" ' \u00b0 / \\ ? |. "
                                  "Accented letters go in plain: \u00e9 as e.");
}

juce::String noeRenameNoteText(const juce::String& refused, bool tooLong)
{
    juce::String note;
    if (refused.isNotEmpty())
    {
        juce::StringArray shown;
        for (int i = 0; i < juce::jmin(8, refused.length()); ++i)
            shown.add(juce::String::charToString(refused[i]));
        note = "Left out, not among a name's characters: " + shown.joinIntoString(" ")
               + (refused.length() > 8 ? " ..." : "");
    }
    if (tooLong)
        note << (note.isEmpty() ? "" : "\n") << "A name holds at most 16 characters.";
    return note;
}

namespace
{
// The rule under the rename field, and what the last entry left out, said
// at once instead of letters vanishing.
class NameHint final : public juce::Component
{
public:
    NameHint()
    {
        setSize(width, 10);
        setTitle(noeRenameRuleText()); // what a screen reader says of it
    }

    // Lays out for the font of the look-and-feel the window has.
    void fitHeight()
    {
        // Room for the rule and a note of up to three lines: the window keeps its size.
        const auto saved = note;
        note = "x\nx\nx";
        setSize(width, juce::roundToInt(layout(noeRenameRuleText()).getHeight()) + 4);
        note = saved;
        repaint();
    }

    void tell(const juce::String& refused, bool tooLong)
    {
        const auto next = noeRenameNoteText(refused, tooLong);
        if (next == note)
            return;
        note = next;
        setDescription(note);
        repaint();
    }

    void paint(juce::Graphics& g) override { layout(noeRenameRuleText()).draw(g, getLocalBounds().toFloat()); }

    void lookAndFeelChanged() override { fitHeight(); }
    void parentHierarchyChanged() override { fitHeight(); }

private:
    static juce::Font font(bool bold)
    {
        return juce::Font(juce::Font::getDefaultSansSerifFontName(), 13.0f, bold ? juce::Font::bold : 0);
    }

    juce::TextLayout layout(const juce::String& rule) const
    {
        juce::AttributedString text;
        const auto colour = findColour(juce::AlertWindow::textColourId);
        text.append(rule, font(false), colour);
        if (note.isNotEmpty())
            text.append("\n" + note, font(true), colour);
        text.setJustification(juce::Justification::topLeft);
        juce::TextLayout l;
        l.createLayout(text, (float) width);
        return l;
    }

    static constexpr int width = 280; // the field's width in the narrowest window
    juce::String note;
};

// The name field's filter: the allowed characters, plain counterparts for
// the others where there are any, at most 16; the hint says what it left out.
class PatchNameFilter final : public juce::TextEditor::InputFilter
{
public:
    explicit PatchNameFilter(juce::Component::SafePointer<NameHint> h) : hint(std::move(h)) {}

    juce::String filterNewText(juce::TextEditor& field, const juce::String& input) override
    {
        const auto entry = noePatchNameEntry(input);
        const int room = juce::jmax(0, 16 - (field.getTotalNumChars() - field.getHighlightedRegion().getLength()));
        if (hint != nullptr)
            hint->tell(entry.refused, entry.kept.length() > room);
        return entry.kept.substring(0, room);
    }

private:
    juce::Component::SafePointer<NameHint> hint;
};
} // namespace

void noeShowRenameDialog(NOECommandHost& host)
{
    NorvaProcessor& p = host.getProcessor();
    uint64_t index;
    {
        NOEDocumentLock l(p);
        index = p.document.bankIndex;
    }
    auto* window = new NOEAlertWindow(noeRenameDialogTitle(index), {}, &host.getEditorComponent());
    window->addTextEditor("name", p.getCurrentPatchName(), {}, false);
    auto* hint = new NameHint();
    window->addCustomComponent(hint);
    hint->setComponentID("nameHint");
    if (auto* field = window->getTextEditor("name"))
        field->setInputFilter(new PatchNameFilter(hint), true);
    window->addButton("Rename", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // After the buttons: every layout gives text fields the default height.
    window->setTextEditorHeight("name", 24);
    noeKeepTextFieldFocused(*window, "name");
    noeShowModalAboveOverlay(host.getOverlay(), window,
                             [&host](NOEAlertWindow& w, int result)
                             {
                                 if (result != 0)
                                     noeRenameCurrentPatch(host, w.getTextEditorContents("name"));
                             });
}
