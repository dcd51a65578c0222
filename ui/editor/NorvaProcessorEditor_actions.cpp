// Command bodies of the patch, bank, clipboard, dialog and toolbar-menu work.
// Reset and randomize act now; the file choosers, clipboard text, rename and
// save, matrix tools, about dialog, manual, slot menu and the toolbar's
// popup menus are filled in by that work and do nothing until then.
#include "ui/editor/NorvaProcessorEditor.h"

#include "patch/default_patch.h"
#include "patch/randomizer.h"

#include <mutex>

void NorvaProcessorEditor::resetPatch()
{
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    processor.replacePatch(empty);
}

void NorvaProcessorEditor::randomizePatch()
{
    {
        std::lock_guard<synth_document_lock_t> lock(processor.documentLock);
        synth_undo_push(processor.undoRing, processor.document);
        metapatch_randomize(&processor.document.currentPatch);
    }
    metapatch_change_set_t all;
    std::memset(all.modules, METAPATCH_CHANGE_ALL, sizeof all.modules);
    applyChangeSet(all);
    commandManager.commandStatusChanged();
    updateHistoryButtons();
}

void NorvaProcessorEditor::importBank() {}
void NorvaProcessorEditor::exportBank() {}
void NorvaProcessorEditor::resetBank(bool) {}
void NorvaProcessorEditor::importToCurrentPatch() {}
void NorvaProcessorEditor::exportCurrentPatch() {}
void NorvaProcessorEditor::renameCurrentPatch() {}
void NorvaProcessorEditor::saveCurrentPatch() {}
void NorvaProcessorEditor::copyPatchToClipboard() {}
void NorvaProcessorEditor::pastePatchFromClipboard() {}
void NorvaProcessorEditor::autofillMatrix() {}
void NorvaProcessorEditor::unmapMatrix() {}
void NorvaProcessorEditor::compactifyPatch() {}
void NorvaProcessorEditor::showAboutDialog() {}
void NorvaProcessorEditor::showManual() {}
void NorvaProcessorEditor::showToolbarMenu(int button)
{
    if (button == tuningButton)
        tuningActions->createMenu().showMenuAsync(
            juce::PopupMenu::Options().withTargetComponent(buttons[(size_t) tuningButton].get()));
}
void NorvaProcessorEditor::bankShowPopupMenuForPatch(int, const juce::MouseEvent&) {}
juce::String NorvaProcessorEditor::dragPatchOut()
{
    return {};
}
bool NorvaProcessorEditor::addMidiMappingItems(juce::PopupMenu&, synth_source_t, bool, const juce::String&)
{
    return false;
}
bool NorvaProcessorEditor::isInterestedInFileDrag(const juce::StringArray&)
{
    return false;
}
void NorvaProcessorEditor::filesDropped(const juce::StringArray&, int, int) {}
