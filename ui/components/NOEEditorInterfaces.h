#pragma once
// The interfaces between the editor window and its components. Components
// never see the processor or the document: they hold plain references to
// these, and the editor (or view, or column) that implements them outlives
// every component holding one. Nobody deletes through them, so the
// destructors are protected and not virtual. Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/dsp_contract.h"
#include "patch/edit.h"
#include "processor/feedback.h"

#include <cstdint>

// Name and colour of a bank slot: the name (at most 16 Latin-1 characters,
// NUL-terminated) followed by the patch's colour byte.
struct NOEPatchNameRecord
{
    char name[17];
    uint8_t colour;
};
static_assert(sizeof(NOEPatchNameRecord) == 18);

// Monitor points are ints holding a synth_dsp_monitor_point_t: 0..10 tap a
// signal, 11 or more means none.

class NOEEditor
{
public:
    // Hover help of the component under the mouse, shown in the status bar.
    virtual void showStatusMessage(const juce::String& name, const juce::String& description) = 0;
    virtual void clearStatusMessage() = 0;
    // The current patch inside the document, valid for the editor's life. Read only.
    virtual const metapatch_patch_t* getCurrentPatch() = 0;
    virtual int getCurrentPatchIndex() = 0;
    virtual void setSelectedModule(metapatch_module_coords_t coords) = 0;
    // The only way a component changes the patch: one undo snapshot (unless
    // suppressed), the edit, a refresh shortly after.
    virtual void editPatch(const metapatch_edit_t& edit) = 0;
    // Set after the first edit of a multi-edit action, cleared when it ends.
    virtual void setSuppressUndo(bool suppress) = 0;
    virtual void copyModule(metapatch_module_coords_t coords) = 0;
    virtual bool pasteModule(metapatch_module_coords_t coords) = 0;
    virtual bool canCopyModule(metapatch_module_coords_t coords) = 0;
    virtual bool canPasteModule(metapatch_module_coords_t coords) = 0;
    // Host-parameter gesture, in the order begin, notify (after each committed
    // change), end. Coordinates that are no host parameter are ignored. Notify
    // only tells the host's listeners the current value; it never sets the
    // parameter (that would quantise the patch byte again).
    virtual void beginParameterGesture(metapatch_param_coords_t coords) = 0;
    virtual void notifyHostParameterChanged(metapatch_param_coords_t coords) = 0;
    virtual void endParameterGesture(metapatch_param_coords_t coords) = 0;
    // Press-to-listen: 0..10 listens to that point, 11 returns to the toolbar's point.
    virtual void setTemporaryMonitorPoint(int point) = 0;
    // Adds the MIDI controller items of a value source; false when it has none.
    virtual bool addMidiMappingItems(juce::PopupMenu& menu, synth_source_t source, bool withHeader,
                                     const juce::String& title) = 0;
    virtual void setMatrixAlternate(bool alternate) = 0;
    virtual bool isMatrixAlternate() = 0;

    // The component whose hover help the status bar shows, kept by the hover
    // helpers below so that exactly that component takes it down again. Only
    // compared, never followed.
    const juce::Component* statusOwner = nullptr;

protected:
    ~NOEEditor() = default;
};

// The window's shared resources; only the editor itself calls these.
class NOEShared
{
public:
    virtual juce::PropertiesFile& getSettings() = 0;
    virtual juce::ApplicationCommandManager& getCommandManager() = 0;
    virtual juce::MenuBarModel& getMenuBarModel() = 0;
    // Resolves the "Appearance" setting and the patch colour into a scheme and applies it.
    virtual void applyAppearance() = 0;
    // Stores the patch colour (0..8) and re-applies the appearance when it changed.
    virtual void setPatchColour(int colour) = 0;

protected:
    ~NOEShared() = default;
};

class NOEBankComponentDelegate
{
public:
    // Row 200 or more: all zero (empty name, colour 0).
    virtual NOEPatchNameRecord getPatchName(int row) = 0;
    virtual void selectPatch(int row) = 0;
    virtual int getCurrentPatchIndex() = 0;
    virtual void bankShowPopupMenuForPatch(int row, const juce::MouseEvent& event) = 0;
    virtual void movePatch(int from, int to) = 0;
    // Writes the current patch to a temporary patch file; returns its path.
    virtual juce::String dragPatchOut() = 0;

protected:
    ~NOEBankComponentDelegate() = default;
};

// The shown view (advanced or matrix), called by the editor.
class NOEEditorView
{
public:
    virtual void updateRealtimeFeedback(const synth_feedback_t& snapshot) = 0;
    virtual void clearRealtimeFeedback() = 0;
    virtual void patchChanged(const metapatch_change_set_t& changes) = 0;
    virtual void selectModule(metapatch_module_coords_t coords) = 0;

protected:
    ~NOEEditorView() = default;
};

// A module column, called by its panels.
class NOEModuleComponentContainer
{
public:
    // True for the side-by-side mapping strip.
    virtual bool isHorizontal() = 0;
    virtual void autoScrollForDrag(const juce::MouseEvent& event) = 0;
    virtual void beginScrollDrag(const juce::MouseEvent& event) = 0;
    virtual void scrollDrag(const juce::MouseEvent& event) = 0;
    virtual void endScrollDrag(const juce::MouseEvent& event) = 0;

protected:
    ~NOEModuleComponentContainer() = default;
};

// Hover help: shown only while the component and all its parents are
// enabled (true when it was). The component that showed it takes it down on
// leaving, also when it has been disabled since; one that is disabled, hidden
// or deleted under the pointer takes it down at once (noeHoverDropped), so no
// help outlives the pointer's stay on its component.
inline bool noeHoverEnter(const juce::Component& c, NOEEditor& editor, const juce::String& name,
                          const juce::String& description)
{
    if (!c.isEnabled())
        return false;
    editor.showStatusMessage(name, description);
    editor.statusOwner = &c;
    return true;
}

inline void noeHoverDropped(const juce::Component& c, NOEEditor& editor)
{
    if (editor.statusOwner != &c)
        return;
    editor.statusOwner = nullptr;
    editor.clearStatusMessage();
}

// Returns whether the component is enabled (a disabled one keeps no hover state).
inline bool noeHoverExit(const juce::Component& c, NOEEditor& editor)
{
    noeHoverDropped(c, editor);
    return c.isEnabled();
}
