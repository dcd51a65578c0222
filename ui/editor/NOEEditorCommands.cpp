#include "ui/editor/NOEEditorCommands.h"

#include <algorithm>

namespace NOECommands
{
namespace
{
constexpr int cmd = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
} // namespace

const Row rows[rowCount] = {
    { copy, "Copy", "Copy the selected module", "Edit", 'c', cmd },
    { paste, "Paste", "Paste the contents of module clipboard into the selected module", "Edit", 'v', cmd },
    { undo, "Undo", "Undo the last change", "Edit", 'z', cmd },
    { redo, "Redo", "Redo the last undo", "Edit", 'z', cmd | shift },
    { importBank, "Import Bank...", "Import a bank from a file", "File", 'i', cmd | shift },
    { exportBank, "Export Bank...", "Export the current bank to a file", "File", 'e', cmd | shift },
    { resetBank, "Reset Bank", "Reset the entire bank", "File", 0, 0 },
    { resetBankToFactory, "Reset Bank To Factory", "Reset the entire bank to the factory state", "File", 0, 0 },
    { importPatch, "Import Patch...", "Import a patch from a file, replacing the current patch", "File", 'o', cmd },
    { exportPatch, "Export Patch...", "Export the currently edited patch to a file", "File", 's', cmd | shift },
    { closeWindow, "Close Window", "Close the editor window", "File", 'w', cmd },
    { quit, "Quit", "Save and quit Norva V", "File", 'q', cmd },
    { softwareRendering, "Software rendering", "Use software rendering (slower, but always supported)", "View", 0, 0 },
    { freezeFeedbackWhenInactive, "Freeze feedback when inactive", "Lightens the load when the editor is not in use",
      "View", 0, 0 },
    { feedbackRealTime, "Show real-time feedback", "Show real-time feedback from the synth", "View", 0, 0 },
    { feedbackSlow, "Slow down feedback", "Slow down real-time feedback from the synth", "View", 0, 0 },
    { feedbackDisabled, "Disable feedback", "Disable real-time feedback from the synth", "View", 0, 0 },
    { appearanceAutomatic, "Automatic", "Change the appearance depending on operating system settings", "Appearance",
      0, 0 },
    { appearanceLight, "Light", "Use a dark-on-white appearance", "Appearance", 0, 0 },
    { appearanceDark, "Dark", "Use a white-on-dark appearance", "Appearance", 0, 0 },
    { nextPatch, "Next patch", "Select the next patch in the bank", "View", juce::KeyPress::downKey, cmd },
    { previousPatch, "Previous patch", "Select the previous patch in the bank", "View", juce::KeyPress::upKey, cmd },
    { renamePatch, "Rename patch", "Change the name of the current patch", "File", 'r', cmd },
    { copyPatch, "Copy Patch", "Copy the currently edited patch to the clipboard", "Edit", 'c', cmd | shift },
    { pastePatch, "Paste Patch", "Paste the contents of clipboard as a patch and replace the currently edited patch",
      "Edit", 'v', cmd | shift },
    { savePatch, "Save Patch", "Save the currently edited patch back into the bank", "File", 's', cmd },
    { autofillMatrix, "Autofill Matrix", "Try to add missing matrix mappings", "Edit", 'l', cmd | shift },
    { randomizePatch, "Randomize Patch", "Reset the patch to a random state", "Edit", 'n', cmd | shift },
    { resetPatch, "Reset Patch", "Reset the patch to its initial state", "Edit", 'r', cmd | shift },
    { compactifyPatch, "Compactify Patch", "Remove all holes in the effects, modulators, and mappings", "Edit", 'y',
      cmd | shift },
    { unmapMatrix, "Unmap Matrix", "Remove all matrix mappings", "Edit", 'u', cmd | shift },
    { audioMidiSettings, "Audio/MIDI Settings...", "Setup audio and MIDI devices", "File", ',', cmd },
    { about, "About Norva V", "", "Help", 0, 0 },
    { manual, "Norva V Manual", "Show the user manual", "Help", 0, 0 },
    { matrixView, "Matrix View", "Show the simpler matrix view of the patch", "View", 'i', cmd },
    { editorView, "Editor View", "Show the advanced editor view of the patch", "View", 'e', cmd },
};

const Row* findRow(int id)
{
    for (const auto& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

std::vector<int> commandOrder(const Platform& p)
{
    std::vector<int> ids{ copy, paste };
    if (p.standalone)
        ids.push_back(audioMidiSettings);
    for (int id : { about, manual, closeWindow, savePatch, copyPatch, pastePatch, renamePatch, importBank, exportBank,
                    resetBank, resetBankToFactory, importPatch, exportPatch, softwareRendering,
                    freezeFeedbackWhenInactive, feedbackRealTime, feedbackSlow, feedbackDisabled })
        ids.push_back(id);
    if (p.automaticAppearance)
        ids.push_back(appearanceAutomatic);
    for (int id : { appearanceLight, appearanceDark, nextPatch, previousPatch, undo, redo, resetPatch, randomizePatch,
                    compactifyPatch, autofillMatrix, unmapMatrix, matrixView, editorView })
        ids.push_back(id);
    if (p.standalone)
        ids.push_back(quit);
    return ids;
}

bool canStepPatch(int id, uint64_t bankIndex)
{
    if (id == nextPatch)
        return bankIndex < 199;
    if (id == previousPatch)
        return bankIndex >= 1;
    return false;
}

bool fillCommandInfo(int id, const LiveState& s, juce::ApplicationCommandInfo& info)
{
    const Row* row = findRow(id);
    if (row == nullptr)
        return false;
    info.setInfo(row->shortName, row->description, row->category, 0);
    info.defaultKeypresses.clear();
    if (row->keyCode != 0)
        info.addDefaultKeypress(row->keyCode, juce::ModifierKeys(row->modifiers));

    const auto disable = [&](bool d) { info.setActive(!d); };
    const auto tick = [&](bool t) { info.setTicked(t); };
    switch (id)
    {
        case copy: disable(!s.canCopy); break;
        case paste: disable(!s.canPaste); break;
        case undo: disable(s.undoCount == 0); break;
        case redo: disable(!(s.undoCount < s.redoLimit)); break;
        case softwareRendering: tick(s.softwareRenderer); break;
        case freezeFeedbackWhenInactive: tick(s.freezeWhenInactive); break;
        case feedbackRealTime: tick(s.feedbackSpeed == 0); break;
        case feedbackSlow: tick(s.feedbackSpeed == 1); break;
        case feedbackDisabled: tick(s.feedbackSpeed > 1); break;
        case appearanceAutomatic: tick(s.appearance == 0); break;
        case appearanceLight:
            tick(s.appearance == 1 || s.appearance >= 5 || (s.appearance == 0 && !s.automaticAppearance));
            break;
        case appearanceDark: tick(s.appearance == 2); break;
        case nextPatch:
        case previousPatch: disable(!canStepPatch(id, s.bankIndex)); break;
        case matrixView: tick(!s.inAdvancedView); break;
        case editorView: tick(s.inAdvancedView); break;
        default: break;
    }
    return true;
}

juce::StringArray menuBarNames()
{
    return { "File", "Edit", "View", "Help" };
}

namespace
{
// Keeps registered commands only and applies the separator rule.
std::vector<int> filtered(std::initializer_list<int> items, const Platform& p)
{
    const auto order = commandOrder(p);
    std::vector<int> out;
    for (int id : items)
    {
        if (id == separator)
        {
            if (!out.empty() && out.back() != separator)
                out.push_back(separator);
        }
        else if (id == appearanceSubmenu || std::find(order.begin(), order.end(), id) != order.end())
        {
            out.push_back(id);
        }
    }
    return out;
}
} // namespace

std::vector<int> menuLayout(int index, const Platform& p)
{
    switch (index)
    {
        case 0:
        {
            auto items = filtered({ renamePatch, savePatch, separator, importPatch, exportPatch, separator, importBank,
                                    exportBank, resetBank, resetBankToFactory },
                                  p);
            if (p.standalone)
            {
                items.push_back(separator);
                if (!p.mainMenuInstalled)
                {
                    items.push_back(audioMidiSettings);
                    items.push_back(separator);
                }
                items.push_back(closeWindow);
                items.push_back(quit);
            }
            return items;
        }
        case 1:
            return filtered({ undo, redo, separator, copy, paste, separator, copyPatch, pastePatch, separator,
                              autofillMatrix, unmapMatrix, compactifyPatch, randomizePatch, resetPatch },
                            p);
        case 2:
            return filtered({ previousPatch, nextPatch, separator, matrixView, editorView, separator,
                              appearanceSubmenu, softwareRendering, freezeFeedbackWhenInactive, separator,
                              feedbackRealTime, feedbackSlow, feedbackDisabled },
                            p);
        case 3:
            if (p.mainMenuInstalled)
                return filtered({ manual }, p);
            return filtered({ about, manual }, p);
        default: return {};
    }
}

std::vector<int> appearanceSubmenuLayout(const Platform& p)
{
    return filtered({ appearanceAutomatic, appearanceLight, appearanceDark }, p);
}

juce::PopupMenu buildMenu(int index, const Platform& p, juce::ApplicationCommandManager& manager)
{
    juce::PopupMenu menu;
    for (int id : menuLayout(index, p))
    {
        if (id == separator)
        {
            menu.addSeparator();
        }
        else if (id == appearanceSubmenu)
        {
            juce::PopupMenu sub;
            for (int a : appearanceSubmenuLayout(p))
                sub.addCommandItem(&manager, a);
            menu.addSubMenu("Appearance", sub);
        }
        else
        {
            menu.addCommandItem(&manager, id);
        }
    }
    return menu;
}
} // namespace NOECommands
