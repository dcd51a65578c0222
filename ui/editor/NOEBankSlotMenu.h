#pragma once
// The bank row's context menu and the rename dialog. Every item acts on the
// current patch and the current bank slot. Message thread only.
#include "ui/editor/NOECommandHost.h"

// 1 "Rename...", 2 "Save", separator, 3 "Reset", 4 "Import...", 5 "Export...".
juce::PopupMenu noeBankSlotMenu();
void noeHandleBankSlotMenuResult(NOECommandHost& host, int result);
// Builds it and shows it at the mouse.
void noeShowBankSlotMenu(NOECommandHost& host);

// "Rename Patch #<slot counted from 1>".
juce::String noeRenameDialogTitle(uint64_t bankIndex);
// The characters a patch name may be typed with (all Latin-1).
juce::String noeRenameAllowedCharacters();
// The plain counterpart in that set of a letter or typographic mark outside
// it (é: "e", Æ: "AE", ß: "ss", ’: "'"); empty when it has none.
juce::String noePlainCounterpart(juce::juce_wchar c);
// What typing or pasting `input` into the name field gives: each allowed
// character as it is, one with a plain counterpart as that, and the others
// left out (in `refused`, each once, in order).
struct NOENameEntry
{
    juce::String kept, refused;
};
NOENameEntry noePatchNameEntry(const juce::String& input);
// The hint under the name field: the rule, and what the last entry left out.
juce::String noeRenameRuleText();
juce::String noeRenameNoteText(const juce::String& refused, bool tooLong);
// Shows the dialog; "Rename" renames and saves.
void noeShowRenameDialog(NOECommandHost& host);
