// The window's side of the toolbar menus, the bank list's slot menu and
// drag-out, and the MIDI mapping items: each hands the window, as the
// command host, to the command bodies.
#include "ui/editor/NorvaProcessorEditor.h"

#include "ui/editor/NOEBankSlotMenu.h"
#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOEEditorViews.h"
#include "ui/editor/NOEMidiMappingMenus.h"

void NorvaProcessorEditor::showToolbarMenu(int button)
{
    auto& b = *buttons[(size_t) button];
    juce::PopupMenu menu;
    switch (button)
    {
        case midiModeButton: noeCyclePolyMode(*this); return;
        case monitorButton:
            noeMonitorButtonClicked(*this, monitorPoints, b, [this] {
                NOEEditorViews::signalSetMonitorPoint(*signalView, effectiveMonitorPoint());
                updateMonitorButton();
            });
            return;
        case polyphonyButton: menu = noeVoicesMenu(*this); break;
        case tuningButton: menu = tuningActions->createMenu(); break;
        case tempoButton: menu = noeTempoMenu(*this); break;
        case midiMappingsButton: menu = noeMappingsButtonMenu(*this); break;
        default: return;
    }
    noeShowToolbarPopupMenu(*this, menu, b);
}

void NorvaProcessorEditor::bankShowPopupMenuForPatch(int, const juce::MouseEvent&)
{
    // The row's patch was loaded just before; the window takes its colour
    // with the refresh that follows, which may come after the menu has drawn
    // its highlight. The menu is for that patch: it takes its colour now.
    setPatchColour(processor.document.currentPatch.bytes[1]);
    noeShowBankSlotMenu(*this);
}

juce::String NorvaProcessorEditor::dragPatchOut()
{
    return noeDragPatchOut(*this);
}

bool NorvaProcessorEditor::addMidiMappingItems(juce::PopupMenu& menu, synth_source_t source, bool withHeader,
                                               const juce::String& title)
{
    return noeAddMidiMappingItems(*this, menu, source, withHeader, title);
}
