#pragma once
// Every tuning action of the editor, for one processor: the tunings menu, the
// slot actions, the file import and the reference-tone dialog. The editor
// window owns one and routes the alerts, the chooser and the dialog to its
// own modal machinery through the hooks; each hook left empty falls back to
// plain JUCE windows. Message thread only. A write to a slot is one undo
// step; a failed import or a cancelled dialog writes nothing.
#include "processor/NorvaProcessor.h"
#include "tuning/tuning_import.h"
#include "ui/editor/NOEReferenceToneDialog.h"
#include "ui/editor/NOETuningMenus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class NOETuningActions
{
public:
    using DialogCallback = std::function<void(juce::AlertWindow& window, int result)>;
    struct Hooks
    {
        // An alert with one sentence ("Import failed", "Invalid Frequency").
        std::function<void(const juce::String& title, const juce::String& message)> showAlert;
        // After every write of a slot: command status, history buttons, toolbar state.
        std::function<void()> afterTuningEdit;
        // Launches the chooser (kept alive by the caller until the callback ran).
        std::function<void(juce::FileChooser& chooser, int flags, std::function<void(const juce::FileChooser&)>)>
            launchFileChooser;
        // Creates the dialog window with a title and a message.
        std::function<std::unique_ptr<juce::AlertWindow>(const juce::String& title, const juce::String& message)>
            createDialogWindow;
        // Shows the window modally; the callback runs once, with the window still alive.
        std::function<void(std::unique_ptr<juce::AlertWindow> window, DialogCallback callback)> showDialog;
    };

    NOETuningActions(NorvaProcessor& processor, Hooks hooks);
    ~NOETuningActions();

    // The tunings button's menu, read from the document now.
    juce::PopupMenu createMenu();
    juce::PopupMenu specificTuningSubMenu(int slot);

    // Slot actions.
    void applyBuiltinTuning(int slot, int builtin);
    void resetTuning(int slot);
    void setGlobalTuning(int slot);

    // The chooser; its result goes to importChosenTuningFiles.
    void importTuning(int slot);
    void importChosenTuningFiles(int slot, const juce::Array<juce::File>& files);

    // The dialog; its result goes to onReferenceToneEntered.
    void showReferenceToneDialog(int slot);
    void onReferenceToneEntered(int slot, juce::AlertWindow& window, int result);

private:
    NOETuningMenuActions menuActions();
    void apply(int slot, const juce::String& name, const synth_tuning_definition_t& definition);
    void alert(const juce::String& title, const juce::String& message);
    // The "Invalid Frequency" alert shown above the still open dialog.
    std::unique_ptr<juce::AlertWindow> frequencyRefusal(
        const juce::String& message = NOEReferenceToneDialog::invalidMessage);

    NorvaProcessor& processor;
    Hooks hooks;
    std::unique_ptr<juce::FileChooser> chooser;
    // Cleared in the destructor so that a late chooser or dialog callback does nothing.
    std::shared_ptr<NOETuningActions*> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NOETuningActions)
};
