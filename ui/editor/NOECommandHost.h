#pragma once
// What the editor's command bodies, dialogs and menus need from the editor
// window. The window implements it; tests use a fake. Message thread only.
#include "patch/edit.h"
#include "processor/NorvaProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DimmingOverlay;

class NOECommandHost
{
public:
    virtual NorvaProcessor& getProcessor() = 0;
    // The editor component: parent and look-and-feel of dialogs and menus.
    virtual juce::Component& getEditorComponent() = 0;
    // The overlay that covers the whole editor while a dialog is up.
    virtual DimmingOverlay& getOverlay() = 0;
    // A plain message with one "OK" button, above the overlay.
    virtual void showMessage(const juce::String& title, const juce::String& message) = 0;
    // After an undo snapshot: command states and the history buttons.
    virtual void historyChanged() = 0;
    virtual void applyChangeSet(const metapatch_change_set_t& changes) = 0;
    virtual void updateToolbarState() = 0;
    // Loads a bank slot as the bank list does (one undo snapshot).
    virtual void selectPatch(int row) = 0;
    // The current patch was replaced in place without a broadcast (paste):
    // patch colour, bank list rows, bank refresh timer.
    virtual void currentPatchReplacedInPlace() = 0;

protected:
    ~NOECommandHost() = default;
};

// Holds the document lock for a few memory copies (message thread).
struct NOEDocumentLock
{
    explicit NOEDocumentLock(NorvaProcessor& p) : lock(p.documentLock) { lock.lock(); }
    ~NOEDocumentLock() { lock.unlock(); }
    NOEDocumentLock(const NOEDocumentLock&) = delete;
    NOEDocumentLock& operator=(const NOEDocumentLock&) = delete;
    synth_document_lock_t& lock;
};

// One whole-document undo snapshot, then the history refresh.
void noePushUndo(NOECommandHost& host);
