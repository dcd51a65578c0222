#pragma once
// The tunings button's menu: the eight user slots, each with a submenu of the
// slot actions, the file import, the reference-tone dialog and the 38
// built-in tunings under their section headers. Built afresh on every click;
// every item carries its own action.
#include "processor/NorvaProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the menus show, copied from the document.
struct NOETuningMenuState
{
    juce::String names[SYNTH_TUNING_SLOTS];
    uint64_t globalIndex = 0; // the document's global tuning slot
    uint64_t activeIndex = 8; // the slot the current patch plays, 8 for the plain table
};

NOETuningMenuState readTuningMenuState(NorvaProcessor& processor);

// What the items do, for a slot index 0..7.
struct NOETuningMenuActions
{
    std::function<void(int slot)> setGlobalTuning;
    std::function<void(int slot)> importTuning;
    std::function<void(int slot)> resetTuning;
    std::function<void(int slot)> showReferenceToneDialog;
    std::function<void(int slot, int builtin)> applyBuiltinTuning; // builtin: index into synth_builtin_tunings
};

// "TUN3 Pelog", "TUN1 (global)".
juce::String tuningSlotItemText(int slot, const NOETuningMenuState& state);

juce::PopupMenu createTuningMenu(const NOETuningMenuState& state, const NOETuningMenuActions& actions);
juce::PopupMenu createTuningSlotSubMenu(int slot, const NOETuningMenuState& state, const NOETuningMenuActions& actions);
