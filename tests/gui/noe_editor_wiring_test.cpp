// The editor window carrying out its commands on a real processor: each
// command id invoked through the window's command manager changes the
// document as its body does, in one undo step; toolbar buttons, the toolbar
// menus' items, file drops on the editor and on the view area, and the
// dimmed alerts above the window. Menus are built, never shown.
#include "editor_commands_test_support.h"
#include "editor_window_test_support.h"

#include "patch/default_patch.h"
#include "patch/factory_bank.h"
#include "patch/patch_xml_juce.h"
#include "patch/randomizer.h"
#include "tuning/tuning_definition.h"
#include "ui/editor/AppHooks.h"
#include "ui/editor/NOEBankSlotMenu.h"
#include "ui/editor/NOEDecimalEntry.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEEditorViews.h"
#include "ui/editor/NOEMatrixCommands.h"
#include "ui/editor/NOEPatchClipboard.h"
#include "ui/editor/NOEPatchFiles.h"
#include "ui/editor/NOEReferenceToneDialog.h"
#include "ui/editor/NOEToolbarMenus.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>

bool prepareBareXDisplay();

namespace
{
using editor_test::dispatchPending;
using editor_test::menuTexts;
namespace C = NOECommands;

struct Window
{
    Window()
    {
        NOEEditorViews::useStandIns = true;
        processor = std::make_unique<NorvaProcessor>();
        editor_test::useSettingsFolder(*processor, folder);
        processor->settings.getUserSettings()->setValue(NOESettings::didFirstRun, true);
        NorvaProcessorEditor::Options options;
        options.standalone = true;
        options.softwareRendererOnly = true;
        editor = std::make_unique<NorvaProcessorEditor>(*processor, options);
        editor->setSize(1250, 768);
        editor->rebuildView();
        dispatchPending();
    }
    ~Window()
    {
        editor = nullptr;
        dispatchPending();
    }

    NorvaProcessorEditor& e() { return *editor; }
    synth_document_t& doc() { return processor->document; }
    uint64_t undoCount() const { return processor->undoRing.count; }
    bool invoke(int id) { return editor->commandManager.invokeDirectly(id, false); }

    juce::TemporaryFile tempFolder;
    juce::File folder = tempFolder.getFile();
    std::unique_ptr<NorvaProcessor> processor;
    std::unique_ptr<NorvaProcessorEditor> editor;
};

// Each call draws a new patch (the randomizer's shared source moves on).
metapatch_patch_t namedRandomPatch(const char* name)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    metapatch_randomize(&p);
    std::memset(p.name(), 0, METAPATCH_NAME_SIZE);
    std::memcpy(p.name(), name, std::strlen(name));
    return p;
}

bool samePatch(const metapatch_patch_t& a, const metapatch_patch_t& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

int usedMappings(const metapatch_patch_t& p)
{
    int n = 0;
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        n += p.slot(METAPATCH_SECTION_MAPPINGS, i)[0] != 0 ? 1 : 0;
    return n;
}

// The modal window up now, if it is one of ours.
NOEAlertWindow* modalAlert()
{
    return dynamic_cast<NOEAlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

struct RefusedEntry
{
    const char* typed; // through the field's filter: letters never arrive
    const char* shown;
    bool byReturn;     // Return on the dialog, else a click on OK
    int refusalResult; // 1: the refusal's OK; 0: a click beside it
};

// Each entry typed over the field and confirmed brings the alert
// `refusalTitle` above the entry dialog, which stays open with the editor
// dimmed and disabled; when the alert goes, the dialog is back on top with the
// entry in its field, and `unchanged` still holds.
void expectRefusedWithTheDialogOpen(Window& w, NOEAlertWindow* dialog, juce::TextEditor* field,
                                    const juce::String& refusalTitle, std::initializer_list<RefusedEntry> entries,
                                    const std::function<bool()>& unchanged)
{
    const auto undo = w.undoCount();
    for (const RefusedEntry& c : entries)
    {
        SCOPED_TRACE(c.typed);
        field->selectAll(); // typed over, a key at a time, as the user does
        for (const auto ch : juce::String(c.typed))
            field->insertTextAtCaret(juce::String::charToString(ch));
        if (juce::String(c.typed).isEmpty())
            field->insertTextAtCaret({});
        if (c.byReturn)
            EXPECT_TRUE(static_cast<juce::Component*>(dialog)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        else
            dialog->triggerButtonClick("OK");
        dispatchPending();
        auto* refusal = modalAlert();
        ASSERT_NE(nullptr, refusal);
        ASSERT_NE(dialog, refusal);
        EXPECT_EQ(refusalTitle, refusal->getName());
        EXPECT_EQ(1, refusal->getNumButtons());
        // The dialog stays up under it, the editor dimmed and disabled.
        EXPECT_TRUE(dialog->isCurrentlyModal(false));
        EXPECT_FALSE(w.e().isEnabled());
        EXPECT_TRUE(w.e().overlay.isShown());

        refusal->exitModalState(c.refusalResult);
        dispatchPending();
        EXPECT_EQ(dialog, modalAlert());
        EXPECT_EQ(juce::String(c.shown), field->getText());
        EXPECT_FALSE(w.e().isEnabled());
        EXPECT_TRUE(w.e().overlay.isShown());
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(undo, w.undoCount());
    }
}

// Closes the dialog each way it closes: `entry` typed over the field and
// confirmed (by Return or by OK), then, with the dialog shown again by
// `open`, Cancel with an empty field. Each time the dialog goes at once and
// leaves the editor enabled and undimmed.
void expectTakenThenCancelled(Window& w, NOEAlertWindow* dialog, const juce::String& fieldName, const char* entry,
                              bool byReturn, const std::function<void()>& open)
{
    for (const bool cancel : { false, true })
    {
        SCOPED_TRACE(cancel ? "Cancel" : entry);
        if (cancel)
        {
            open();
            dispatchPending();
            dialog = modalAlert();
        }
        ASSERT_NE(nullptr, dialog);
        juce::TextEditor* field = dialog->getTextEditor(fieldName);
        ASSERT_NE(nullptr, field);
        field->selectAll();
        field->insertTextAtCaret(cancel ? "" : entry);
        if (cancel)
            dialog->triggerButtonClick("Cancel");
        else if (byReturn)
            EXPECT_TRUE(static_cast<juce::Component*>(dialog)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        else
            dialog->triggerButtonClick("OK");
        dispatchPending();
        EXPECT_EQ(nullptr, juce::Component::getCurrentlyModalComponent());
        EXPECT_TRUE(w.e().isEnabled());
        EXPECT_FALSE(w.e().overlay.isShown());
    }
}
} // namespace

TEST(EditorWiring, ResetBankAndResetToFactoryAreOneUndoStepEach)
{
    Window w;
    auto& d = w.doc();
    d.bank[5] = namedRandomPatch("Kept");
    w.processor->loadPatch(7);
    const auto before = w.undoCount();

    ASSERT_TRUE(w.invoke(C::resetBank));
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    EXPECT_EQ(0u, d.bankIndex);
    for (int i : { 0, 5, 7, 199 })
        EXPECT_TRUE(samePatch(empty, d.bank[i])) << i;
    EXPECT_TRUE(samePatch(empty, d.currentPatch));
    EXPECT_EQ(before + 1, w.undoCount());

    ASSERT_TRUE(w.invoke(C::resetBankToFactory));
    auto factory = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        metapatch_make_empty_patch(&factory[(size_t) i]);
    metapatch_load_factory_bank(factory.get());
    for (int i : { 0, 1, 50, 199 })
        EXPECT_TRUE(samePatch(factory[(size_t) i], d.bank[i])) << i;
    EXPECT_TRUE(samePatch(factory[0], d.currentPatch));
    EXPECT_EQ(before + 2, w.undoCount());

    ASSERT_TRUE(w.invoke(C::undo));
    ASSERT_TRUE(w.invoke(C::undo));
    EXPECT_EQ(7u, d.bankIndex);
    EXPECT_EQ(juce::String("Kept"), metapatch_name_to_string(d.bank[5]));
    ASSERT_TRUE(w.invoke(C::redo));
    EXPECT_EQ(0u, d.bankIndex);
}

TEST(EditorWiring, RandomizeAndResetPatchLeaveTheBankSlot)
{
    Window w;
    auto& d = w.doc();
    w.processor->loadPatch(3);
    const metapatch_patch_t slot = d.bank[3];
    const auto before = w.undoCount();

    ASSERT_TRUE(w.invoke(C::randomizePatch));
    EXPECT_FALSE(samePatch(slot, d.currentPatch));
    EXPECT_TRUE(samePatch(slot, d.bank[3]));
    EXPECT_EQ(before + 1, w.undoCount());
    // The window took the new patch's colour at once.
    EXPECT_EQ((int) d.currentPatch.bytes[1], w.e().patchColour);

    w.e().buttons[NorvaProcessorEditor::randomizePatchButton]->onClick();
    EXPECT_EQ(before + 2, w.undoCount());

    ASSERT_TRUE(w.invoke(C::resetPatch));
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    EXPECT_TRUE(samePatch(empty, d.currentPatch));
    EXPECT_EQ(before + 3, w.undoCount());
    EXPECT_TRUE(w.e().buttons[NorvaProcessorEditor::undoButton]->isEnabled());
}

TEST(EditorWiring, MatrixCommandsMatchTheirBodiesInOneUndoStepEach)
{
    Window w;
    auto& d = w.doc();
    ASSERT_TRUE(w.invoke(C::resetPatch));

    struct Case
    {
        int id;
        void (*body)(metapatch_patch_t*, metapatch_change_set_t*);
    };
    // Unmap removes the macro mappings, autofill adds its own, compactify closes holes.
    for (const Case& c : { Case{ C::unmapMatrix, noeUnmapMatrix }, Case{ C::autofillMatrix, noeAutofillMatrix },
                           Case{ C::compactifyPatch, noeCompactifyPatch } })
    {
        metapatch_patch_t expected = d.currentPatch;
        metapatch_change_set_t changes;
        metapatch_change_set_clear(&changes);
        c.body(&expected, &changes);
        const metapatch_patch_t slot = d.bank[d.bankIndex];
        const auto before = w.undoCount();
        const int mappingsBefore = usedMappings(d.currentPatch);
        ASSERT_TRUE(w.invoke(c.id)) << c.id;
        EXPECT_TRUE(samePatch(expected, d.currentPatch)) << c.id;
        EXPECT_TRUE(samePatch(slot, d.bank[d.bankIndex])) << c.id;
        EXPECT_EQ(before + 1, w.undoCount()) << c.id;
        if (c.id == C::autofillMatrix)
        {
            EXPECT_GT(usedMappings(d.currentPatch), mappingsBefore);
        }
    }
}

TEST(EditorWiring, CopyAndPasteThroughTheSystemClipboard)
{
    Window w;
    auto& d = w.doc();
    w.processor->replacePatch(namedRandomPatch("On the clipboard"));
    const metapatch_patch_t copied = d.currentPatch;

    juce::SystemClipboard::copyTextToClipboard("not a patch");
    w.e().buttons[NorvaProcessorEditor::copyPatchButton]->onClick();
    const juce::String text = juce::SystemClipboard::getTextFromClipboard();
    if (text == "not a patch" || text.isEmpty())
        GTEST_SKIP() << "no clipboard";
    EXPECT_EQ(noePatchClipboardText(copied), text);

    ASSERT_TRUE(w.invoke(C::resetPatch));
    const metapatch_patch_t slot = d.bank[d.bankIndex];
    const auto before = w.undoCount();
    ASSERT_TRUE(w.invoke(C::pastePatch));
    EXPECT_EQ(before + 1, w.undoCount());
    EXPECT_EQ(text, noePatchClipboardText(d.currentPatch));
    EXPECT_EQ(juce::String("On the clipboard"), metapatch_name_to_string(d.currentPatch));
    EXPECT_TRUE(samePatch(slot, d.bank[d.bankIndex])); // pasted in place
    EXPECT_TRUE(w.e().bankChangedTimer.isTimerRunning());

    // Text that is no patch: nothing changes.
    juce::SystemClipboard::copyTextToClipboard("not a patch");
    w.e().buttons[NorvaProcessorEditor::pastePatchButton]->onClick();
    EXPECT_EQ(before + 1, w.undoCount());
    EXPECT_EQ(text, noePatchClipboardText(d.currentPatch));
}

TEST(EditorWiring, NextPreviousSaveAndRenameCommands)
{
    Window w;
    auto& d = w.doc();
    // Slots past the factory sounds are "(empty)".
    w.processor->loadPatch(103);
    const auto before = w.undoCount();
    ASSERT_TRUE(w.invoke(C::nextPatch));
    EXPECT_EQ(104u, d.bankIndex);
    w.e().buttons[NorvaProcessorEditor::previousPatchButton]->onClick();
    w.e().buttons[NorvaProcessorEditor::previousPatchButton]->onClick();
    EXPECT_EQ(102u, d.bankIndex);
    EXPECT_EQ(before + 3, w.undoCount());
    EXPECT_TRUE(w.e().buttons[NorvaProcessorEditor::previousPatchButton]->isEnabled());

    ASSERT_TRUE(w.invoke(C::randomizePatch));
    ASSERT_EQ(juce::String("(empty)"), metapatch_name_to_string(d.currentPatch));
    w.e().buttons[NorvaProcessorEditor::savePatchButton]->onClick();
    EXPECT_EQ(juce::String("User103"), metapatch_name_to_string(d.bank[102]));
    EXPECT_TRUE(samePatch(d.currentPatch, d.bank[102]));
    EXPECT_EQ(before + 5, w.undoCount());
}

TEST(EditorWiring, ToolbarMenusAndButtonsActOnTheDocument)
{
    Window w;
    auto& e = w.e();
    auto& d = w.doc();
    d.polyphony = 8;

    // Voices: built for the window, an item's action is one undo step.
    auto voices = noeVoicesMenu(e);
    EXPECT_EQ((std::vector<std::string>{ "4 voices", "8 voices *", "12 voices", "16 voices" }), menuTexts(voices));
    const auto before = w.undoCount();
    editor_test::findItem(voices, "12 voices")->action();
    EXPECT_EQ(12, d.polyphony);
    EXPECT_EQ(before + 1, w.undoCount());
    dispatchPending();
    EXPECT_EQ(juce::String("12"), e.buttons[NorvaProcessorEditor::polyphonyButton]->caption);

    // Tempo.
    d.internalClockTempo = 133;
    d.forceInternalClock = 0;
    auto tempo = noeTempoMenu(e);
    EXPECT_EQ((std::vector<std::string>{ "Set Internal Tempo (133 BPM)...", "Always Use Internal Tempo" }),
              menuTexts(tempo));
    editor_test::findItem(tempo, "Always Use Internal Tempo")->action();
    EXPECT_EQ(1, d.forceInternalClock);
    EXPECT_EQ(before + 2, w.undoCount());

    // The MIDI-mode button cycles the mode without a menu.
    const int mode = d.polyMode;
    e.buttons[NorvaProcessorEditor::midiModeButton]->onClick();
    EXPECT_EQ((mode + 1) % 3, (int) d.polyMode);
    EXPECT_EQ(before + 3, w.undoCount());
    dispatchPending();
    static const char* const modeNames[3] = { "Mono", "Poly", "MPE" };
    EXPECT_EQ(juce::String(modeNames[d.polyMode]), e.buttons[NorvaProcessorEditor::midiModeButton]->caption);

    // The monitor button turns monitoring off when it is on (no menu then).
    e.monitorPoints.toolbar = 4;
    e.setTemporaryMonitorPoint(SYNTH_MONITOR_NONE);
    EXPECT_EQ(4, w.processor->monitorPoint.load());
    e.buttons[NorvaProcessorEditor::monitorButton]->onClick();
    EXPECT_EQ(SYNTH_MONITOR_NONE, w.processor->monitorPoint.load());
    EXPECT_EQ(juce::String("OFF"), e.buttons[NorvaProcessorEditor::monitorButton]->caption);

    // The MIDI mapping items come from the mapping menus.
    juce::PopupMenu menu;
    EXPECT_TRUE(e.addMidiMappingItems(menu, (synth_source_t) 2, true, {}));
    EXPECT_GT(menu.getNumItems(), 0);
    juce::PopupMenu none;
    EXPECT_FALSE(e.addMidiMappingItems(none, (synth_source_t) 30, true, {}));
    EXPECT_EQ(0, none.getNumItems());
}

TEST(EditorWiring, DroppedPatchAndBankFilesImportInOneUndoStepEach)
{
    Window w;
    auto& e = w.e();
    auto& d = w.doc();
    const juce::TemporaryFile patchTemp(noePatchFileExtension), bankTemp(noeBankFileExtension);
    const juce::File patchFile = patchTemp.getFile(), bankFile = bankTemp.getFile();
    const juce::StringArray patchDrop{ patchFile.getFullPathName() }, bankDrop{ bankFile.getFullPathName() };

    // Which target takes which file.
    EXPECT_TRUE(e.viewContainer.isInterestedInFileDrag(patchDrop));
    EXPECT_FALSE(e.viewContainer.isInterestedInFileDrag(bankDrop));
    EXPECT_TRUE(e.isInterestedInFileDrag(bankDrop));
    EXPECT_FALSE(e.isInterestedInFileDrag(patchDrop));

    // A patch file onto the view area.
    w.processor->loadPatch(9);
    w.processor->replacePatch(namedRandomPatch("Dropped"));
    const metapatch_patch_t exported = d.currentPatch;
    ASSERT_TRUE(noeWritePatchFile(e, patchFile));
    ASSERT_TRUE(w.invoke(C::resetPatch));
    auto before = w.undoCount();
    e.viewContainer.fileDragEnter(patchDrop, 10, 10);
    EXPECT_TRUE(e.viewContainer.overlay.isShown());
    e.viewContainer.filesDropped(patchDrop, 10, 10);
    EXPECT_FALSE(e.viewContainer.overlay.isShown());
    EXPECT_TRUE(samePatch(exported, d.currentPatch));
    EXPECT_EQ(juce::String("Dropped"), metapatch_name_to_string(d.bank[9]));
    EXPECT_EQ(before + 1, w.undoCount());

    // A bank file onto the editor.
    auto bank = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        d.bank[i] = bank[(size_t) i] = namedRandomPatch(("Bank " + std::to_string(i)).c_str());
    ASSERT_TRUE(noeWriteBankFile(e, bankFile));
    ASSERT_TRUE(w.invoke(C::resetBank));
    w.processor->loadPatch(12);
    before = w.undoCount();
    e.fileDragEnter(bankDrop, 10, 10);
    EXPECT_TRUE(e.overlay.isShown());
    e.filesDropped(bankDrop, 10, 10);
    EXPECT_FALSE(e.overlay.isShown());
    for (int i : { 0, 1, 99, 199 })
        EXPECT_TRUE(samePatch(bank[(size_t) i], d.bank[i])) << i;
    EXPECT_EQ(0u, d.bankIndex);
    EXPECT_TRUE(samePatch(bank[0], d.currentPatch));
    EXPECT_EQ(before + 1, w.undoCount());
    ASSERT_TRUE(w.invoke(C::undo));
    EXPECT_EQ(12u, d.bankIndex);
    EXPECT_EQ(juce::String("(empty)"), metapatch_name_to_string(d.bank[0]));

    // A drag that leaves takes the overlay with it.
    e.fileDragEnter(bankDrop, 10, 10);
    e.fileDragExit(bankDrop);
    EXPECT_FALSE(e.overlay.isShown());
}

TEST(EditorWiring, DragOutWritesTheCurrentPatch)
{
    Window w;
    w.processor->replacePatch(namedRandomPatch("Dragged"));
    const juce::File out(w.e().dragPatchOut());
    ASSERT_TRUE(out.existsAsFile());
    metapatch_patch_t read;
    ASSERT_EQ(NOEFileResult::ok, noeReadPatchFile(out, read));
    EXPECT_TRUE(samePatch(w.doc().currentPatch, read));
    out.deleteFile();
}

TEST(EditorWiring, AlertsAppearAboveTheDimmedEditor)
{
    Window w;
    auto& e = w.e();
    e.setVisible(true);
    const juce::File missing = w.folder.getChildFile("missing" + noePatchFileExtension);
    const auto before = w.undoCount();
    e.viewContainer.filesDropped({ missing.getFullPathName() }, 1, 1);
    dispatchPending();

    auto* alert = modalAlert();
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(juce::String("Import failed"), alert->getName());
    EXPECT_FALSE(e.isEnabled());
    EXPECT_TRUE(e.overlay.isShown());
    EXPECT_EQ(before, w.undoCount());

    // The overlay is painted over the children: edges are blurred.
    const auto dimmed = e.createComponentSnapshot(e.getLocalBounds(), true, 1.0f);
    alert->exitModalState(1);
    dispatchPending();
    EXPECT_TRUE(e.isEnabled());
    EXPECT_FALSE(e.overlay.isShown());
    const auto plain = e.createComponentSnapshot(e.getLocalBounds(), true, 1.0f);
    int differing = 0, samples = 0;
    for (int y = 5; y < plain.getHeight(); y += 37)
        for (int x = 5; x < plain.getWidth(); x += 41, ++samples)
            differing += dimmed.getPixelAt(x, y) != plain.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, samples / 4); // the blurred picture; flat areas stay as they were

    // The tunings' alerts go the same way.
    e.tuningActions->importChosenTuningFiles(0, { w.folder.getChildFile("missing.scl") });
    dispatchPending();
    alert = modalAlert();
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(juce::String("Import failed"), alert->getName());
    EXPECT_TRUE(e.overlay.isShown());
    alert->exitModalState(1);
    dispatchPending();
    EXPECT_TRUE(e.isEnabled());

    // The reference-tone dialog and the tuning file chooser too; cancelled, they write nothing.
    const auto tuningUndo = w.undoCount();
    e.tuningActions->showReferenceToneDialog(0);
    dispatchPending();
    alert = modalAlert();
    ASSERT_NE(nullptr, alert);
    EXPECT_FALSE(e.isEnabled());
    EXPECT_TRUE(e.overlay.isShown());
    alert->exitModalState(0);
    dispatchPending();
    EXPECT_TRUE(e.isEnabled());
    EXPECT_FALSE(e.overlay.isShown());

    e.tuningActions->importTuning(0);
    dispatchPending();
    EXPECT_FALSE(e.isEnabled());
    EXPECT_TRUE(e.overlay.isShown());
    if (auto* chooser = juce::Component::getCurrentlyModalComponent())
        chooser->exitModalState(0);
    dispatchPending();
    EXPECT_TRUE(e.isEnabled());
    EXPECT_FALSE(e.overlay.isShown());
    EXPECT_EQ(tuningUndo, w.undoCount());
}

TEST(EditorWiring, AnInvalidReferenceToneKeepsTheDialogOpenForASecondTry)
{
    Window w;
    const auto undo = w.undoCount();
    const synth_document_t before = w.doc();
    w.e().tuningActions->showReferenceToneDialog(2);
    dispatchPending();
    NOEAlertWindow* dialog = modalAlert();
    ASSERT_NE(nullptr, dialog);
    juce::TextEditor* field = dialog->getTextEditor(NOEReferenceToneDialog::fieldName);
    ASSERT_NE(nullptr, field);

    expectRefusedWithTheDialogOpen(w, dialog, field, "Invalid Frequency",
                                   { { "abc", "", false, 1 },
                                     { "0", "0", false, 1 },
                                     { "16000", "16000", false, 0 },
                                     { "99999", "99999", true, 1 } },
                                   [&]
                                   { return std::memcmp(before.tunings, w.doc().tunings, sizeof before.tunings) == 0; });

    // The second try is taken; Cancel still closes at once and writes nothing.
    expectTakenThenCancelled(w, dialog, NOEReferenceToneDialog::fieldName, "432", false,
                             [&] { w.e().tuningActions->showReferenceToneDialog(3); });
    EXPECT_STREQ("A4=432Hz", w.doc().tunings[2].name);
    EXPECT_EQ(0, std::memcmp(&before.tunings[3], &w.doc().tunings[3], sizeof before.tunings[3]));
    EXPECT_EQ(undo + 1, w.undoCount());
}

namespace
{
// The editor in a window of its own, which takes the keys typed at it.
void showAlone(Window& w)
{
    w.e().addToDesktop(0);
    w.e().setVisible(true);
    dispatchPending();
}
} // namespace

// The entry dialogs take what is typed as they open, before the next message
// turn: the keys come to the editor's window, as a display without a window
// manager delivers them, and the dialog's field holds them from the start.
TEST(EditorWiring, EntryDialogsTakeTheKeysTypedAsTheyOpen)
{
    if (!prepareBareXDisplay())
        GTEST_SKIP() << "no display";
    Window w;
    showAlone(w);
    w.processor->loadPatch(4);
    w.doc().internalClockTempo = 133;
    struct Case
    {
        const char* dialog;
        std::function<void()> open;
        const char* typed;
        std::function<juce::String()> taken;
        const char* expected;
    };
    const Case cases[] = {
        { "rename", [&] { noeShowRenameDialog(w.e()); }, "Lead", [&] { return w.processor->getCurrentPatchName(); },
          "Lead" },
        { "tempo", [&] { noeShowTempoDialog(w.e()); }, "140",
          [&] { return juce::String(w.doc().internalClockTempo); }, "140" },
        { "A4", [&] { w.e().tuningActions->showReferenceToneDialog(1); }, "432",
          [&] { return juce::String(w.doc().tunings[1].name); }, "A4=432Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dialog);
        c.open();
        ASSERT_NE(nullptr, modalAlert());
        editor_test::typeAtEditorWindow(w.e(), c.typed);
        EXPECT_EQ(nullptr, modalAlert()); // Return took it
        EXPECT_EQ(c.taken(), c.expected);
        EXPECT_TRUE(w.e().isEnabled());
    }
    w.e().removeFromDesktop();
}

// A point typed is a point: each entry typed at the window, then Return. The
// A4 field keeps the fraction, in the name as typed and in the reference
// (millihertz); the tempo takes the whole number before it. Out of range
// (A4 1 to 15999 Hz, tempo at least 1) the alert comes over the dialog,
// which keeps what was typed.
TEST(EditorWiring, DecimalEntriesTypedAtTheWindow)
{
    if (!prepareBareXDisplay())
        GTEST_SKIP() << "no display";
    Window w;
    showAlone(w);
    struct Case
    {
        const char* typed;
        const char* a4;    // the slot's name, or the alert's title
        uint32_t millihertz; // the slot's reference; 0: refused
        const char* tempo; // the tempo stored, or the alert's message
    };
    const char* const positive = "The tempo must be a positive number.";
    const char* const whole =
        "The tempo is taken in whole BPM: its fraction is dropped (99.5 gives 99), so .5 leaves 0. The tempo must be "
        "a positive number.";
    const Case cases[] = {
        { "432", "A4=432Hz", 432000, "432" },
        { "432.5", "A4=432.5Hz", 432500, "432" },
        { "432.25", "A4=432.25Hz", 432250, "432" },
        { "440.001", "A4=440.001Hz", 440001, "440" },
        { ".5", "Invalid Frequency", 0, whole },
        // The tempo field takes three digits before a point, as it took three in all.
        { "15999.9", "Invalid Frequency", 0, "159" },
        { "16000", "Invalid Frequency", 0, "160" },
        { "99.5", "A4=99.5Hz", 99500, "99" },
        { "12.5", "A4=12.5Hz", 12500, "12" },
        { "3", "A4=3Hz", 3000, "5" },
        { "0", "Invalid Frequency", 0, positive },
    };
    w.doc().internalClockTempo = 133;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const synth_document_t before = w.doc();
        w.e().tuningActions->showReferenceToneDialog(4);
        NOEAlertWindow* dialog = modalAlert();
        ASSERT_NE(nullptr, dialog);
        editor_test::typeAtEditorWindow(w.e(), c.typed);
        if (c.millihertz != 0)
        {
            EXPECT_EQ(nullptr, modalAlert());
            EXPECT_STREQ(c.a4, w.doc().tunings[4].name);
            synth_tuning_table_t expected;
            synth_tuning_build_table(synth_tuning_definition_equal_reference(c.millihertz), expected);
            EXPECT_EQ(0, std::memcmp(expected.note, w.doc().tunings[4].note, sizeof expected.note));
            EXPECT_EQ(0, std::memcmp(expected.fraction, w.doc().tunings[4].fraction, sizeof expected.fraction));
        }
        else
        {
            NOEAlertWindow* refusal = modalAlert();
            ASSERT_NE(nullptr, refusal);
            ASSERT_NE(dialog, refusal);
            EXPECT_EQ(juce::String(c.a4), refusal->getName());
            refusal->exitModalState(1);
            dispatchPending();
            ASSERT_EQ(dialog, modalAlert());
            EXPECT_EQ(juce::String(c.typed), dialog->getTextEditor(NOEReferenceToneDialog::fieldName)->getText());
            EXPECT_EQ(0, std::memcmp(before.tunings, w.doc().tunings, sizeof before.tunings));
            dialog->exitModalState(0);
            dispatchPending();
        }

        w.doc().internalClockTempo = 133;
        noeShowTempoDialog(w.e());
        dialog = modalAlert();
        ASSERT_NE(nullptr, dialog);
        editor_test::typeAtEditorWindow(w.e(), c.typed);
        if (juce::String(c.tempo).containsOnly("0123456789"))
        {
            EXPECT_EQ(nullptr, modalAlert());
            EXPECT_EQ(juce::String(c.tempo), juce::String(w.doc().internalClockTempo));
        }
        else
        {
            NOEAlertWindow* refusal = modalAlert();
            ASSERT_NE(nullptr, refusal);
            ASSERT_NE(dialog, refusal);
            EXPECT_EQ(juce::String("Invalid Tempo"), refusal->getName());
            EXPECT_EQ("Invalid Tempo. " + juce::String(c.tempo), refusal->getDescription()); // title and message
            refusal->exitModalState(1);
            dispatchPending();
            ASSERT_EQ(dialog, modalAlert());
            EXPECT_EQ(juce::String(c.typed), dialog->getTextEditor("bpm")->getText());
            EXPECT_EQ(133, w.doc().internalClockTempo);
            dialog->exitModalState(0);
            dispatchPending();
        }
        EXPECT_TRUE(w.e().isEnabled());
    }
    w.e().removeFromDesktop();
}

// A text pasted into the A4 or the tempo field is taken as it is or not at
// all: one the field would change ("1e3" into 13, "-5" into 5, a sixth digit
// dropped) is refused with the field's alert, which says why, and the field
// keeps its text; blanks around it go, a comma is the point.
TEST(EditorWiring, APasteTheFieldWouldChangeIsRefusedWithItsAlert)
{
    Window w;
    w.doc().internalClockTempo = 133;
    const synth_document_t before = w.doc();
    struct Case
    {
        const char* pasted;
        const char* a4;    // the field's text after it; nullptr: refused
        const char* tempo; // the same
    };
    const Case cases[] = {
        { "1e3", nullptr, nullptr },       { "-5", nullptr, nullptr },         { "123456", nullptr, nullptr },
        { "12.3456", nullptr, nullptr },   { " 432.5\n", "432.5", "432.5" }, { "432,5", "432.5", "432.5" },
        { "15999.999", "15999.999", nullptr }, { "1 000", nullptr, nullptr }, { "12", "12", "12" },
    };
    for (const bool tempo : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(tempo ? "tempo: " : "A4: ") + c.pasted);
            if (tempo)
                noeShowTempoDialog(w.e());
            else
                w.e().tuningActions->showReferenceToneDialog(4);
            dispatchPending();
            NOEAlertWindow* dialog = modalAlert();
            ASSERT_NE(nullptr, dialog);
            juce::TextEditor* field = dialog->getTextEditor(tempo ? "bpm" : NOEReferenceToneDialog::fieldName);
            ASSERT_NE(nullptr, field);
            const auto shownBefore = field->getText();
            field->selectAll();
            field->insertTextAtCaret(c.pasted); // as a paste inserts the clipboard's text
            dispatchPending();
            const char* taken = tempo ? c.tempo : c.a4;
            if (taken == nullptr)
            {
                NOEAlertWindow* refusal = modalAlert();
                ASSERT_NE(nullptr, refusal);
                ASSERT_NE(dialog, refusal);
                EXPECT_EQ(juce::String(tempo ? "Invalid Tempo" : "Invalid Frequency"), refusal->getName());
                const auto why = noePastedRefusal(tempo ? 3 : 5, 3, c.pasted) + " "
                                 + (tempo ? "The tempo must be a positive number." : NOEReferenceToneDialog::invalidMessage);
                EXPECT_TRUE(refusal->getDescription().endsWith(why)) << refusal->getDescription();
                EXPECT_TRUE(why.contains("pasted text \"" + juce::String(c.pasted).trim() + "\"")) << why;
                refusal->exitModalState(1);
                dispatchPending();
                ASSERT_EQ(dialog, modalAlert());
                EXPECT_EQ(shownBefore, field->getText()) << "the field changed";
            }
            else
            {
                EXPECT_EQ(dialog, modalAlert()) << "an alert for a paste that fits";
                EXPECT_EQ(juce::String(taken), field->getText());
            }
            dialog->exitModalState(0);
            dispatchPending();
        }
    EXPECT_EQ(0, std::memcmp(&before, &w.doc(), sizeof before));
}

namespace
{
// The guide's paragraph (lines up to an empty one) that holds `words`.
std::string guideParagraphWith(const std::string& words)
{
    std::ifstream in(std::string(NORVA_SOURCE_DIR) + "/docs/user-guide.md");
    std::string line, paragraph;
    while (std::getline(in, line))
    {
        if (line.find_first_not_of(" ") == std::string::npos || line.rfind("- ", 0) == 0)
        {
            if (paragraph.find(words) != std::string::npos)
                return paragraph;
            paragraph.clear();
        }
        paragraph += (paragraph.empty() ? "" : " ") + line.substr(std::min(line.find_first_not_of(" "), line.size()));
    }
    return paragraph.find(words) != std::string::npos ? paragraph : std::string();
}

// What a dialog does with `entry` typed (a key at a time) and OK: the refusal's
// title, or "" when it closed.
juce::String typedAndConfirmed(NOEAlertWindow* dialog, juce::TextEditor* field, const juce::String& entry)
{
    field->selectAll();
    field->insertTextAtCaret({});
    for (const auto ch : entry)
        field->insertTextAtCaret(juce::String::charToString(ch));
    dialog->triggerButtonClick("OK");
    dispatchPending();
    auto* up = modalAlert();
    if (up == nullptr || up == dialog)
        return {};
    const auto title = up->getName();
    up->exitModalState(1);
    dispatchPending();
    return title;
}
} // namespace

// The guide's sentences on the tempo and the A4 fields, read back against
// the dialogs: each "X gives Y" of the tempo, the entries it says are
// refused, A4's range at both ends and just beyond, its example, and the
// pasted texts it says are refused.
TEST(EditorWiring, TheGuidesTempoAndA4SentencesReadBack)
{
    Window w;
    const auto tempoText = guideParagraphWith("Set Internal Tempo (120 BPM)...");
    ASSERT_FALSE(tempoText.empty());
    const auto tempoDialog = [&] {
        noeShowTempoDialog(w.e());
        dispatchPending();
        auto* d = modalAlert();
        return std::make_pair(d, d != nullptr ? d->getTextEditor("bpm") : nullptr);
    };
    const std::regex gives(R"re((\d+(?:\.\d+)?) gives (\d+))re");
    int pairs = 0;
    for (std::sregex_iterator m(tempoText.begin(), tempoText.end(), gives), end; m != end; ++m, ++pairs)
    {
        SCOPED_TRACE((*m)[0].str());
        w.doc().internalClockTempo = 133;
        auto [dialog, field] = tempoDialog();
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(juce::String(), typedAndConfirmed(dialog, field, (*m)[1].str()));
        EXPECT_EQ(std::stoi((*m)[2].str()), w.doc().internalClockTempo);
    }
    EXPECT_GE(pairs, 3) << tempoText;
    struct Refused
    {
        const char* said; // in the guide
        const char* typed;
    };
    for (const Refused& r : { Refused{ "an empty field", "" }, Refused{ ", 0", "0" }, Refused{ "a fraction under 1", "0.5" } })
    {
        SCOPED_TRACE(r.said);
        EXPECT_NE(std::string::npos, tempoText.find(r.said));
        EXPECT_NE(std::string::npos, tempoText.find("shows \"Invalid Tempo\""));
        w.doc().internalClockTempo = 133;
        auto [dialog, field] = tempoDialog();
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(juce::String("Invalid Tempo"), typedAndConfirmed(dialog, field, r.typed));
        EXPECT_EQ(133, w.doc().internalClockTempo);
        dialog->exitModalState(0);
        dispatchPending();
    }

    const auto a4Text = guideParagraphWith("12edo with reference tone (A4)...");
    std::smatch range, example;
    ASSERT_TRUE(std::regex_search(a4Text, range, std::regex(R"re(from (\d+) to (\d+) Hz)re"))) << a4Text;
    ASSERT_TRUE(std::regex_search(a4Text, example, std::regex(R"re(\((\d+\.\d+); .*named as typed \("(A4=[0-9.]+Hz)"\))re")))
        << a4Text;
    const int lo = std::stoi(range[1].str()), hi = std::stoi(range[2].str());
    const auto a4Dialog = [&] {
        w.e().tuningActions->showReferenceToneDialog(4);
        dispatchPending();
        auto* d = modalAlert();
        return std::make_pair(d, d != nullptr ? d->getTextEditor(NOEReferenceToneDialog::fieldName) : nullptr);
    };
    struct Entry
    {
        juce::String typed, name; // name: the slot's, or "" for refused
    };
    for (const Entry& e : { Entry{ juce::String(lo), "A4=" + juce::String(lo) + "Hz" },
                            Entry{ juce::String(hi), "A4=" + juce::String(hi) + "Hz" },
                            Entry{ juce::String(example[1].str()), juce::String(example[2].str()) },
                            Entry{ juce::String(lo - 1), {} }, Entry{ juce::String(hi + 1), {} } })
    {
        SCOPED_TRACE(e.typed);
        auto [dialog, field] = a4Dialog();
        ASSERT_NE(nullptr, field);
        const auto refusal = typedAndConfirmed(dialog, field, e.typed);
        if (e.name.isEmpty())
        {
            EXPECT_EQ(juce::String("Invalid Frequency"), refusal);
            dialog->exitModalState(0);
            dispatchPending();
        }
        else
        {
            EXPECT_EQ(juce::String(), refusal);
            EXPECT_EQ(e.name, juce::String(w.doc().tunings[4].name));
        }
    }
    // The pasted texts it names are refused with that alert.
    for (const bool tempo : { false, true })
    {
        const auto& text = tempo ? tempoText : a4Text;
        std::smatch named;
        ASSERT_TRUE(std::regex_search(text, named, std::regex(R"re(a pasted text that is not such a number \(([^)]*)\))re")))
            << text;
        const auto list = named[1].str();
        int count = 0;
        const std::regex quoted("\"([^\"]*)\"");
        for (std::sregex_iterator q(list.begin(), list.end(), quoted), end; q != end; ++q, ++count)
        {
            SCOPED_TRACE((*q)[1].str());
            auto [dialog, field] = tempo ? tempoDialog() : a4Dialog();
            ASSERT_NE(nullptr, field);
            const auto held = field->getText();
            field->selectAll();
            field->insertTextAtCaret(juce::String((*q)[1].str()));
            dispatchPending();
            auto* refusal = modalAlert();
            ASSERT_NE(nullptr, refusal);
            ASSERT_NE(dialog, refusal);
            EXPECT_EQ(juce::String(tempo ? "Invalid Tempo" : "Invalid Frequency"), refusal->getName());
            refusal->exitModalState(1);
            dispatchPending();
            EXPECT_EQ(held, field->getText());
            dialog->exitModalState(0);
            dispatchPending();
        }
        EXPECT_GE(count, 2) << list;
    }
}

TEST(EditorWiring, AnInvalidTempoKeepsTheDialogOpenForASecondTry)
{
    Window w;
    w.doc().internalClockTempo = 133;
    const auto undo = w.undoCount();
    auto menu = noeTempoMenu(w.e());
    editor_test::findItem(menu, "Set Internal Tempo (133 BPM)...")->action();
    dispatchPending();
    NOEAlertWindow* dialog = modalAlert();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(juce::String("Internal Tempo"), dialog->getName());
    juce::TextEditor* field = dialog->getTextEditor("bpm");
    ASSERT_NE(nullptr, field);

    expectRefusedWithTheDialogOpen(w, dialog, field, "Invalid Tempo",
                                   { { "", "", false, 1 },
                                     { "abc", "", true, 1 },
                                     { "0", "0", false, 0 },
                                     { "000", "000", true, 1 } },
                                   [&] { return w.doc().internalClockTempo == 133; });

    // The second try is taken, raised to the lowest tempo; Cancel still closes
    // at once and writes nothing.
    expectTakenThenCancelled(w, dialog, "bpm", "3", true, [&] {
        menu = noeTempoMenu(w.e());
        const auto* item = editor_test::findItem(menu, "Set Internal Tempo (5 BPM)...");
        ASSERT_NE(nullptr, item);
        item->action();
    });
    EXPECT_EQ(5, w.doc().internalClockTempo);
    EXPECT_EQ(undo + 1, w.undoCount());
}

TEST(EditorWiring, SettingsWindowDimsTheEditorUntilItCloses)
{
    Window w;
    static std::function<void()> closeSettings;
    NorvaAppHooks::openAudioSettings = [](std::function<void()> onClosed) { closeSettings = std::move(onClosed); };
    ASSERT_TRUE(w.invoke(C::audioMidiSettings));
    EXPECT_TRUE(w.e().overlay.isShown());
    EXPECT_TRUE(w.e().isEnabled());
    ASSERT_TRUE(closeSettings != nullptr);
    closeSettings();
    EXPECT_FALSE(w.e().overlay.isShown());

    // A window that closes after the editor is gone touches nothing.
    w.e().buttons[NorvaProcessorEditor::audioSettingsButton]->onClick();
    EXPECT_TRUE(w.e().overlay.isShown());
    w.editor = nullptr;
    closeSettings();
    NorvaAppHooks::openAudioSettings = nullptr;
    closeSettings = nullptr;
}

TEST(EditorWiring, BankRowMenuActsOnTheClickedRow)
{
    Window w;
    auto& d = w.doc();
    d.bank[6] = namedRandomPatch("Row six");
    const auto before = w.undoCount();
    // The bank list loads the row before it asks for the menu.
    w.e().selectPatch(6);
    EXPECT_EQ(6u, d.bankIndex);
    EXPECT_EQ(juce::String("Row six"), metapatch_name_to_string(d.currentPatch));
    noeHandleBankSlotMenuResult(w.e(), 3); // "Reset"
    EXPECT_EQ(juce::String("(empty)"), metapatch_name_to_string(d.bank[6]));
    noeHandleBankSlotMenuResult(w.e(), 2); // "Save"
    EXPECT_EQ(juce::String("User7"), metapatch_name_to_string(d.bank[6]));
    EXPECT_EQ(before + 3, w.undoCount());
    EXPECT_TRUE(w.e().buttons[NorvaProcessorEditor::undoButton]->isEnabled());
}
