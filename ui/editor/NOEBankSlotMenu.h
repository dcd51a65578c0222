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
// Shows the dialog; "Rename" renames and saves.
void noeShowRenameDialog(NOECommandHost& host);
