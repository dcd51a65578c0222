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
    if (auto* field = window->getTextEditor("name"))
        field->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(16, noeRenameAllowedCharacters()),
                              true);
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
