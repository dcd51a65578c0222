#pragma once
// Where the editor window gets its views: one factory per view, and the few
// operations the window performs on the scopes and the signal view. The
// window holds the views as plain components and talks to the module views
// through NOEEditorView only, so the classes behind these factories can
// change without touching the window.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/components/NOEEditorInterfaces.h"

#include <cstdint>
#include <memory>

class NOEShared;

namespace NOEEditorViews
{
constexpr int signalLevelCount = 27;

// When set, every factory returns the plain stand-ins of NOEViewPlaceholders.h
// (which record what the window asks of them), whatever the real views are.
// Tests of the window set it.
inline bool useStandIns = false;

// The editor view (module panels in columns); implements NOEEditorView.
std::unique_ptr<juce::Component> createAdvancedView(NOEEditor& editor);
// The matrix view; implements NOEEditorView.
std::unique_ptr<juce::Component> createSimpleView(NOEEditor& editor);
// The bank list of 200 slots.
std::unique_ptr<juce::Component> createBankList(NOEBankComponentDelegate& delegate, NOEEditor& editor);
// A value-source scope: following the last focused modulator, or showing
// value source `source` (0..46).
std::unique_ptr<juce::Component> createScope(NOEEditor& editor, bool followFocusedModule, int source);
// The signal-flow view.
std::unique_ptr<juce::Component> createSignalView(NOEEditor& editor);

// The matrix view's colours follow the window's scheme.
void applySimpleViewScheme(juce::Component& simpleView, uint64_t scheme);
// The bank list re-reads its rows and selects `row`, the loaded patch's; it
// scrolls to it only when that is another row than before.
void refreshBankList(juce::Component& bankList, int row);

// Scopes.
void scopePushFeedback(juce::Component& scope, const synth_feedback_t& snapshot);
void scopeSetFocusedModule(juce::Component& scope, metapatch_module_coords_t coords);
// Value source shown (0..46), or 47 when none.
int scopeSource(juce::Component& scope);
// Empties the trace and clears its flat state (and its bipolar state when the
// module behind the source changed); repaints.
void scopeClear(juce::Component& scope, bool alsoBipolar);

// Signal view: the levels it shows (signalLevelCount floats) and whether
// live levels have arrived.
float* signalLevels(juce::Component& signal);
bool* signalLiveLevelsReceived(juce::Component& signal);
void signalRepaintLevels(juce::Component& signal, bool mixerLinesOnly);
void signalSetMonitorPoint(juce::Component& signal, int point);
void signalSetSelectedModule(juce::Component& signal, metapatch_module_coords_t coords);
// Block 0..2 oscillators, 3..7 effects.
void signalSetBlock(juce::Component& signal, int block, const juce::String& title, const juce::String& name,
                    const juce::String& help, bool active);
void signalSetRouting(juce::Component& signal, int effectSlot, uint8_t busCode);
} // namespace NOEEditorViews
