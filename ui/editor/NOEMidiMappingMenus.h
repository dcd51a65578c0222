#pragma once
// Menus that edit the document's MIDI mapping (controllers of the
// expression and control sources, pitch-bend ranges, MPE targets) and the
// context menu of the value meters. Every item that writes the mapping is
// one undo step. Message thread only.
#include "ui/components/NOEEditorInterfaces.h"
#include "ui/editor/NOECommandHost.h"

// "Aftertouch" for 128, "None" above 128, else "CC <n>".
juce::String noeDescribeController(uint8_t controller);
// Indexed by the target value 0..5.
juce::String noeMpeTargetName(int target);

juce::PopupMenu noeMappingSubmenuForCC(NOECommandHost& host, uint8_t& controller);
juce::PopupMenu noeMappingSubmenuForBendRange(NOECommandHost& host, uint8_t& range);
juce::PopupMenu noeMpeTargetSubmenu(NOECommandHost& host, int32_t& target);

// The editor's NOEEditor::addMidiMappingItems: false (nothing added) for a
// source other than expression, controls A-D and pitch-bend.
bool noeAddMidiMappingItems(NOECommandHost& host, juce::PopupMenu& menu, synth_source_t source, bool withHeader,
                            const juce::String& title);

// The MIDI-mappings toolbar button's menu.
juce::PopupMenu noeMappingsButtonMenu(NOECommandHost& host);

// A value meter's context menu; `freeSlot` receives the mapping slot that
// "Add mapping to..." fills (-1 when all are in use).
juce::PopupMenu noeValueMeterMenu(NOECommandHost& host, const metapatch_patch_t& patch, int source, int& freeSlot);
void noeHandleValueMeterResult(NOEEditor& editor, int result, int freeSlot, int source);
// Builds and shows it at the mouse.
void noeShowValueMeterMenu(NOECommandHost& host, NOEEditor& editor, int source);
