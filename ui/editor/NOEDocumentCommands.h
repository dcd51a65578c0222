#pragma once
// Bodies of the patch, bank, history and performance commands that change
// the document: each takes exactly one undo snapshot before it changes
// anything (none when it changes nothing). Message thread only.
#include "ui/editor/NOECommandHost.h"

#include <cstdint>

// History. Undo and redo take no snapshot of their own.
void noeUndo(NOECommandHost& host);
void noeRedo(NOECommandHost& host);

// Next and previous bank slot; false (and nothing done) at either end.
bool noeSelectNextPatch(NOECommandHost& host);
bool noeSelectPreviousPatch(NOECommandHost& host);

// The default empty patch into the current patch and its bank slot.
void noeResetPatch(NOECommandHost& host);
// Every slot empty (or the factory bank), index 0, slot 0 current; the
// voices fade before the new patch sounds.
void noeResetBank(NOECommandHost& host, bool factory);
void noeRandomizePatch(NOECommandHost& host);
// The whole bank (200 patches), index 0, slot 0 current, the voices fading
// before it sounds: one undo step.
void noeReplaceBank(NOECommandHost& host, const metapatch_patch_t* bank);
// The current patch replaced without touching its bank slot or
// broadcasting: one undo step, every module marked changed.
void noeReplaceCurrentPatchInPlace(NOECommandHost& host, const metapatch_patch_t& patch);
// A change set with every module marked changed.
metapatch_change_set_t noeEverythingChanged();

// The current patch into its bank slot; "(random)" and "(empty)" become
// "User" and the slot number.
void noeSaveCurrentPatch(NOECommandHost& host);
// Renames and saves; a name of fewer than two characters changes nothing.
bool noeRenameCurrentPatch(NOECommandHost& host, const juce::String& name);
// The Latin-1 name field: at most 16 characters, characters outside Latin-1
// dropped, NUL-padded.
void noeWritePatchName(metapatch_patch_t& patch, const juce::String& name);

// Performance settings of the document.
void noeSetPolyphony(NOECommandHost& host, int voices);
void noeToggleForceInternalClock(NOECommandHost& host);
// The leading decimal digits of a tempo entry, the whole number before a
// point (0 when there are none: ".5" reads as 0).
int noeParseTempoEntry(const juce::String& text);
// An entry the tempo dialog takes (then stored through noeClampTempo).
constexpr bool noeIsValidTempoEntry(int bpm)
{
    return bpm >= 1;
}
// A tempo of at least 1 as stored: at most 500, at least 5.
int noeClampTempo(int bpm);
// False (nothing changed) for an entry below 1.
bool noeSetInternalTempo(NOECommandHost& host, int bpm);
// The MIDI-mode button: advances the document's mode unless a MIDI mode
// message chose one, which the click only cancels.
void noeCyclePolyMode(NOECommandHost& host);

// Window and view commands that take no undo snapshot.
// Matrix View (false) and Editor View (true): written directly, no broadcast.
void noeSetAdvancedView(NorvaProcessor& processor, bool advanced);
// Inverts a stored on/off setting (default off) and returns its new value.
bool noeToggleSetting(juce::PropertySet& settings, const juce::String& key);
// Asks the window that holds the editor to close as its close button would
// (the standalone application saves its state and quits). False when the
// editor sits in no such window.
bool noeCloseWindow(juce::Component& editor);

// One undoable write of a byte or word inside the document (a field of the
// MIDI mapping, for example); no broadcast.
void noeWriteDocumentByte(NOECommandHost& host, uint8_t& field, uint8_t value);
void noeWriteDocumentWord(NOECommandHost& host, int32_t& field, int32_t value);
