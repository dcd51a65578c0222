// The editor window on a real processor, headless: commands and menus, the
// layout, view switching and selection, the edit path's undo grouping and
// change sets, the processor's notifications, live feedback, user settings
// and appearance. Timers are driven by hand.
#include "editor_test_support.h"
#include "editor_window_test_support.h"

#include "processor/NorvaProcessor.h"
#include "support/alloc_counter.h"
#include "ui/components/NOEIconFont.h"
#include "ui/editor/AppHooks.h"
#include "ui/editor/NOEAudioSettingsDialog.h"
#include "ui/editor/NOEEditorCommands.h"
#include "ui/editor/NOEEditorLayout.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEViewPlaceholders.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

bool prepareBareXDisplay();
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

struct Window
{
    explicit Window(bool standalone = true, std::function<void(juce::PropertiesFile&)> presets = {})
    {
        NOEEditorViews::useStandIns = true;
        processor = std::make_unique<NorvaProcessor>();
        editor_test::useSettingsFolder(*processor, folder);
        if (presets)
            presets(*processor->settings.getUserSettings());
        open(standalone);
    }
    ~Window() { editor = nullptr; }

    void open(bool standalone)
    {
        editor = nullptr;
        NorvaProcessorEditor::Options options;
        options.standalone = standalone;
        options.softwareRendererOnly = true;
        editor = std::make_unique<NorvaProcessorEditor>(*processor, options);
        editor->rebuildView();
    }

    NorvaProcessorEditor& e() { return *editor; }
    NOEViewPlaceholder& advanced() { return dynamic_cast<NOEViewPlaceholder&>(*editor->advancedView); }
    NOEViewPlaceholder& matrix() { return dynamic_cast<NOEViewPlaceholder&>(*editor->simpleView); }
    NOEScopePlaceholder& scope(int i) { return dynamic_cast<NOEScopePlaceholder&>(*editor->scopes[(size_t) i]); }
    NOESignalPlaceholder& signal() { return dynamic_cast<NOESignalPlaceholder&>(*editor->signalView); }
    juce::PropertiesFile& settings() { return editor->getSettings(); }
    uint64_t undoCount() const { return processor->undoRing.count; }

    juce::TemporaryFile tempFolder;
    juce::File folder = tempFolder.getFile();
    std::unique_ptr<NorvaProcessor> processor;
    std::unique_ptr<NorvaProcessorEditor> editor;
};

juce::StringArray itemTexts(const juce::PopupMenu& menu, juce::ApplicationCommandManager& manager)
{
    juce::StringArray out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add("-");
        else if (item.subMenu != nullptr)
            out.add(item.text + " >" + itemTexts(*item.subMenu, manager).joinIntoString("|"));
        else
            out.add(manager.getNameOfCommand(item.itemID));
    }
    return out;
}
} // namespace

// --- Commands ------------------------------------------------------------------------------------

TEST(EditorCommands, RegistrationOrderAndTexts)
{
    Window w;
    auto& m = w.e().getCommandManager();
    juce::Array<juce::CommandID> ids;
    w.e().getAllCommands(ids);
    ASSERT_EQ(36, ids.size());
    const int expected[36] = { 0x1004, 0x1005, 0x201C, 0x201D, 0x201E, 0x2006, 0x2016, 0x2014, 0x2015,
                               0x2013, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2007, 0x2008,
                               0x2009, 0x200A, 0x200B, 0x200C, 0x200D, 0x200E, 0x2011, 0x2012, 0x1008,
                               0x1009, 0x2019, 0x2018, 0x201A, 0x2017, 0x201B, 0x201F, 0x2020, 0x1001 };
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(expected[i], ids[i]) << i;
    EXPECT_EQ(nullptr, m.getCommandForID(0x200F));
    EXPECT_EQ(nullptr, m.getCommandForID(0x2010));

    // Outside the standalone application neither the settings command nor Quit is registered.
    Window plugin(false);
    juce::Array<juce::CommandID> pluginIds;
    plugin.e().getAllCommands(pluginIds);
    EXPECT_EQ(34, pluginIds.size());
    EXPECT_FALSE(pluginIds.contains(0x201C));
    EXPECT_FALSE(pluginIds.contains(0x1001));

    struct Row
    {
        int id;
        const char* name;
        const char* category;
        juce::KeyPress key;
    };
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    const Row rows[] = {
        { 0x1008, "Undo", "Edit", juce::KeyPress('z', ctrl, 0) },
        { 0x1009, "Redo", "Edit", juce::KeyPress('z', ctrl | shift, 0) },
        { 0x2006, "Close Window", "File", juce::KeyPress('w', ctrl, 0) },
        { 0x1001, "Quit", "File", juce::KeyPress('q', ctrl, 0) },
        { 0x2011, "Next patch", "View", juce::KeyPress(juce::KeyPress::downKey, ctrl, 0) },
        { 0x2012, "Previous patch", "View", juce::KeyPress(juce::KeyPress::upKey, ctrl, 0) },
        { 0x201C, "Audio/MIDI Settings...", "File", juce::KeyPress(',', ctrl, 0) },
        { 0x2005, "Export Patch...", "File", juce::KeyPress('s', ctrl | shift, 0) },
        { 0x201F, "Matrix View", "View", juce::KeyPress('i', ctrl, 0) },
        { 0x200C, "Automatic", "Appearance", {} },
        { 0x201D, "About Norva V", "Help", {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        const auto* info = m.getCommandForID(r.id);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(juce::String(r.name), info->shortName);
        EXPECT_EQ(juce::String(r.category), info->categoryName);
        const auto keys = m.getKeyMappings()->getKeyPressesAssignedToCommand(r.id);
        if (r.key.isValid())
        {
            ASSERT_EQ(1, keys.size());
            EXPECT_TRUE(keys[0] == r.key) << keys[0].getTextDescription();
        }
        else
        {
            EXPECT_EQ(0, keys.size());
        }
    }
    // Every row has a description except "About".
    for (const auto& row : NOECommands::rows)
        EXPECT_EQ(row.id == 0x201D, juce::String(row.description).isEmpty()) << row.shortName;
}

TEST(EditorCommands, StateRules)
{
    using namespace NOECommands;
    struct Case
    {
        const char* what;
        int id;
        std::function<void(LiveState&)> set;
        bool active, ticked;
    };
    const Case cases[] = {
        { "fresh history: undo off", undo, [](LiveState& s) { s.undoCount = 0; }, false, false },
        { "after an edit: undo on", undo, [](LiveState& s) { s.undoCount = s.redoLimit = 1; }, true, false },
        { "after an edit: redo off", redo, [](LiveState& s) { s.undoCount = s.redoLimit = 1; }, false, false },
        { "after an undo: redo on", redo, [](LiveState& s) { s.redoLimit = 1; }, true, false },
        { "next at 199", nextPatch, [](LiveState& s) { s.bankIndex = 199; }, false, false },
        { "next at 198", nextPatch, [](LiveState& s) { s.bankIndex = 198; }, true, false },
        { "previous at 0", previousPatch, [](LiveState& s) { s.bankIndex = 0; }, false, false },
        { "copy of a general module", copy, [](LiveState& s) { s.canCopy = false; }, false, false },
        { "appearance 0 ticks automatic", appearanceAutomatic, [](LiveState& s) { s.appearance = 0; }, true, true },
        { "appearance 0 without automatic ticks light", appearanceLight,
          [](LiveState& s) { s.appearance = 0; s.automaticAppearance = false; }, true, true },
        { "appearance 3 ticks no light", appearanceLight, [](LiveState& s) { s.appearance = 3; }, true, false },
        { "appearance 3 ticks no dark", appearanceDark, [](LiveState& s) { s.appearance = 3; }, true, false },
        { "appearance -1 ticks no automatic", appearanceAutomatic, [](LiveState& s) { s.appearance = -1; }, true,
          false },
        { "appearance 7 ticks light", appearanceLight, [](LiveState& s) { s.appearance = 7; }, true, true },
        { "feedback 5 ticks disabled", feedbackDisabled, [](LiveState& s) { s.feedbackSpeed = 5; }, true, true },
        { "feedback 5 ticks no slow", feedbackSlow, [](LiveState& s) { s.feedbackSpeed = 5; }, true, false },
        { "feedback 1 ticks slow", feedbackSlow, [](LiveState& s) { s.feedbackSpeed = 1; }, true, true },
        { "matrix view ticked in the matrix", matrixView, [](LiveState& s) { s.inAdvancedView = false; }, true,
          true },
        { "editor view not ticked in the matrix", editorView, [](LiveState& s) { s.inAdvancedView = false; },
          true, false },
        { "software rendering", softwareRendering, [](LiveState& s) { s.softwareRenderer = true; }, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LiveState s;
        c.set(s);
        juce::ApplicationCommandInfo info(c.id);
        ASSERT_TRUE(fillCommandInfo(c.id, s, info));
        EXPECT_EQ(c.active, (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0);
        EXPECT_EQ(c.ticked, (info.flags & juce::ApplicationCommandInfo::isTicked) != 0);
    }
    juce::ApplicationCommandInfo untouched(0x200F);
    untouched.shortName = "x";
    EXPECT_FALSE(fillCommandInfo(0x200F, LiveState{}, untouched));
    EXPECT_EQ(juce::String("x"), untouched.shortName);
}

TEST(EditorCommands, PerformResults)
{
    Window w;
    auto& p = *w.processor;
    const auto perform = [&](int id) { return w.e().perform(juce::ApplicationCommandTarget::InvocationInfo(id)); };

    p.document.bankIndex = 199;
    const auto before = w.undoCount();
    EXPECT_FALSE(perform(NOECommands::nextPatch));
    p.document.bankIndex = 0;
    EXPECT_FALSE(perform(NOECommands::previousPatch));
    EXPECT_EQ(before, w.undoCount());
    EXPECT_FALSE(perform(0x200F));
    EXPECT_FALSE(perform(0x7777));

    EXPECT_TRUE(perform(NOECommands::nextPatch));
    EXPECT_EQ(1u, p.document.bankIndex);
    EXPECT_EQ(before + 1, w.undoCount());

    // View switches and settings take no snapshot.
    const auto afterLoad = w.undoCount();
    EXPECT_TRUE(perform(NOECommands::matrixView));
    EXPECT_EQ(0, p.document.inAdvancedView);
    EXPECT_TRUE(perform(NOECommands::editorView));
    EXPECT_EQ(1, p.document.inAdvancedView);
    EXPECT_TRUE(perform(NOECommands::freezeFeedbackWhenInactive));
    EXPECT_TRUE(w.settings().getBoolValue(NOESettings::freezeWhenInactive));
    EXPECT_FALSE(w.e().feedbackTimer.getTimerInterval() != 30);
    EXPECT_TRUE(perform(NOECommands::softwareRendering));
    EXPECT_TRUE(perform(NOECommands::softwareRendering));
    EXPECT_FALSE(w.settings().getBoolValue(NOESettings::useSoftwareRenderer, true));
    EXPECT_EQ(afterLoad, w.undoCount());

    EXPECT_TRUE(perform(NOECommands::audioMidiSettings));
    EXPECT_EQ(2, w.e().settingsOpened); // the first run opened it once already
}

TEST(EditorCommands, QuitAndCloseWindowCloseTheApplicationWindow)
{
    // The standalone window saves the state and quits when its close button is pressed.
    struct AppWindow : juce::DocumentWindow
    {
        AppWindow() : juce::DocumentWindow("w", juce::Colours::black, 0, false) {}
        void closeButtonPressed() override { ++closed; }
        int closed = 0;
    };
    for (const bool standalone : { true, false })
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        Window w(standalone);
        AppWindow window;
        window.setContentNonOwned(w.editor.get(), false);
        auto& m = w.e().getCommandManager();
        // Ctrl+Q reaches the command only where it is registered.
        EXPECT_EQ(standalone, m.getKeyMappings()->containsMapping(
                                  NOECommands::quit, juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_TRUE(w.e().perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::quit)));
        EXPECT_TRUE(w.e().perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::closeWindow)));
        // A host's window is never closed.
        EXPECT_EQ(standalone ? 2 : 0, window.closed);
        window.clearContentComponent();
    }
}

TEST(EditorCommands, FourMenus)
{
    Window w;
    auto& m = w.e().getCommandManager();
    EXPECT_EQ(juce::StringArray({ "File", "Edit", "View", "Help" }), w.e().getMenuBarNames());
    const juce::StringArray file = itemTexts(w.e().getMenuForIndex(0, "File"), m);
    EXPECT_EQ("Rename patch,Save Patch,-,Import Patch...,Export Patch...,-,Import Bank...,Export Bank...,Reset Bank,"
              "Reset Bank To Factory,-,Audio/MIDI Settings...,-,Close Window,Quit",
              file.joinIntoString(","));
    EXPECT_EQ("Undo,Redo,-,Copy,Paste,-,Copy Patch,Paste Patch,-,Autofill Matrix,Unmap Matrix,Compactify Patch,"
              "Randomize Patch,Reset Patch",
              itemTexts(w.e().getMenuForIndex(1, "Edit"), m).joinIntoString(","));
    EXPECT_EQ("Previous patch,Next patch,-,Matrix View,Editor View,-,Appearance >Automatic|Light|Dark,"
              "Software rendering,Freeze feedback when inactive,-,Show real-time feedback,Slow down feedback,"
              "Disable feedback",
              itemTexts(w.e().getMenuForIndex(2, "View"), m).joinIntoString(","));
    EXPECT_EQ("About Norva V,Norva V Manual", itemTexts(w.e().getMenuForIndex(3, "Help"), m).joinIntoString(","));
    EXPECT_EQ(0, w.e().getMenuForIndex(4, "").getNumItems());

    Window plugin(false);
    EXPECT_EQ("Reset Bank To Factory",
              itemTexts(plugin.e().getMenuForIndex(0, "File"), plugin.e().getCommandManager())[9]);
    EXPECT_EQ(10, itemTexts(plugin.e().getMenuForIndex(0, "File"), plugin.e().getCommandManager()).size());
}

// --- Layout ----------------------------------------------------------------------------------------

TEST(EditorLayout, MinimumSizeWithKeyboard)
{
    const auto L = computeWindowLayout(1175, 650, false, true);
    EXPECT_EQ(juce::Rectangle<int>(0, 602, 1175, 48), L.keyboard);
    EXPECT_EQ(juce::Rectangle<int>(0, 578, 1175, 24), L.statusBar);
    EXPECT_EQ(juce::Rectangle<int>(0, 0, 1175, 32), L.toolbar);
    EXPECT_EQ(juce::Rectangle<int>(0, 32, 194, 546), L.bankList);
    EXPECT_EQ(juce::Rectangle<int>(975, 32, 200, 40), L.scope1);
    EXPECT_EQ(juce::Rectangle<int>(975, 72, 200, 40), L.scope2);
    EXPECT_EQ(juce::Rectangle<int>(194, 32, 781, 80), L.signalView);
    EXPECT_EQ(juce::Rectangle<int>(194, 112, 981, 466), L.viewContainer);

    // With the in-window menu bar everything below moves down by 24.
    const auto M = computeWindowLayout(1175, 650, true, true);
    EXPECT_EQ(juce::Rectangle<int>(0, 0, 1175, 24), M.menuBar);
    EXPECT_EQ(juce::Rectangle<int>(0, 24, 1175, 32), M.toolbar);
    EXPECT_EQ(juce::Rectangle<int>(194, 136, 981, 442), M.viewContainer);
}

TEST(EditorLayout, NoBlankStripsAndNoNegativeSizes)
{
    for (const auto size : { juce::Point<int>(1175, 650), juce::Point<int>(1250, 768), juce::Point<int>(1921, 1203),
                             juce::Point<int>(3120, 3120) })
    {
        for (const bool menu : { false, true })
        {
            SCOPED_TRACE(size.toString() + (menu ? " menu" : ""));
            const int W = size.x, H = size.y;
            const auto L = computeWindowLayout(W, H, menu, true);
            EXPECT_EQ(menu ? L.menuBar.getBottom() : 0, L.toolbar.getY());
            EXPECT_EQ(L.toolbar.getBottom(), L.bankList.getY());
            EXPECT_EQ(L.bankList.getBottom(), L.statusBar.getY());
            EXPECT_EQ(L.viewContainer.getBottom(), L.statusBar.getY());
            EXPECT_EQ(L.statusBar.getBottom(), L.keyboard.getY());
            EXPECT_EQ(H, L.keyboard.getBottom());
            EXPECT_EQ(L.bankList.getRight(), L.signalView.getX());
            EXPECT_EQ(L.bankList.getRight(), L.viewContainer.getX());
            EXPECT_EQ(L.signalView.getRight(), L.scope1.getX());
            EXPECT_EQ(W, L.scope1.getRight());
            EXPECT_EQ(W, L.viewContainer.getRight());
            EXPECT_EQ(L.scope2.getBottom(), L.viewContainer.getY());
        }
    }
    for (int w = 0; w < 420; w += 7)
        for (int h = 0; h < 200; h += 9)
        {
            const auto L = computeWindowLayout(w, h, true, true);
            for (const auto& r : { L.menuBar, L.keyboard, L.statusBar, L.toolbar, L.productLogo, L.bankList, L.scope1,
                                   L.scope2, L.signalView, L.viewContainer })
                ASSERT_TRUE(r.getWidth() >= 0 && r.getHeight() >= 0) << w << "x" << h;
        }
}

TEST(EditorLayout, WindowPlacesItsChildrenAndKeepsItsLimits)
{
    Window w;
    auto& e = w.e();
    EXPECT_EQ(1250, e.getWidth());
    EXPECT_EQ(768, e.getHeight());
    auto* c = e.getConstrainer();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1175, c->getMinimumWidth());
    EXPECT_EQ(650, c->getMinimumHeight());
    EXPECT_EQ(3120, c->getMaximumWidth());
    EXPECT_EQ(3120, c->getMaximumHeight());
    const auto L = computeWindowLayout(1250, 768, true, true);
    EXPECT_EQ(L.viewContainer, e.viewContainer.getBounds());
    EXPECT_EQ(L.bankList, e.bankList->getBounds());
    EXPECT_EQ(L.menuBar, e.menuBar.getBounds());
    EXPECT_EQ(L.keyboard, e.keyboard->getBounds());
    EXPECT_EQ(e.viewContainer.getLocalBounds(), w.advanced().getBounds());

    // A resize is laid out once, 100 ms after the last change.
    const int passes = e.layoutPasses;
    e.setSize(1600, 900);
    e.setSize(1700, 1000);
    EXPECT_EQ(passes, e.layoutPasses);
    EXPECT_TRUE(e.layoutTimer.isTimerRunning());
    EXPECT_EQ(100, e.layoutTimer.getTimerInterval());
    e.layoutTimer.timerCallback();
    EXPECT_EQ(passes + 1, e.layoutPasses);
    EXPECT_EQ(1700, e.viewContainer.getRight());
    EXPECT_EQ(1000 - 48 - 24, e.viewContainer.getBottom());
}

// --- View mode and selection --------------------------------------------------------------------

TEST(EditorView, ButtonSwitchesViewsWithoutUndo)
{
    Window w;
    auto& e = w.e();
    auto& p = *w.processor;
    p.document.inAdvancedView = 1;
    e.updateViewMode();
    EXPECT_TRUE(w.advanced().isVisible());
    EXPECT_FALSE(w.matrix().isVisible());
    EXPECT_EQ(juce::String("EDITOR"), e.buttons[NorvaProcessorEditor::viewButton]->caption);

    const auto undo = w.undoCount();
    const int refreshes = w.matrix().patchChangedCount, clears = w.matrix().clearCount;
    e.onViewButtonClicked();
    EXPECT_EQ(0, p.document.inAdvancedView);
    EXPECT_FALSE(w.advanced().isVisible());
    EXPECT_TRUE(w.matrix().isVisible());
    EXPECT_EQ(juce::String("MATRIX"), e.buttons[NorvaProcessorEditor::viewButton]->caption);
    EXPECT_TRUE(e.buttons[NorvaProcessorEditor::viewButton]->on);
    // The newly shown view is cleared and refreshed with every module changed.
    EXPECT_EQ(clears + 1, w.matrix().clearCount);
    EXPECT_EQ(refreshes + 1, w.matrix().patchChangedCount);
    for (uint8_t m : w.matrix().lastChanges.modules)
        ASSERT_EQ(METAPATCH_CHANGE_ALL, m);
    EXPECT_EQ(undo, w.undoCount());
}

TEST(EditorView, SelectionBringsUpTheEditorViewAndFocusesScopes)
{
    Window w;
    auto& e = w.e();
    auto& p = *w.processor;
    p.document.inAdvancedView = 0;
    e.updateViewMode();
    const auto undo = w.undoCount();
    ASSERT_TRUE(w.scope(0).follow);
    const int before = w.scope(0).source;

    e.setSelectedModule({ METAPATCH_SECTION_OSC, 1 });
    EXPECT_EQ(1, p.document.inAdvancedView);
    EXPECT_TRUE(w.advanced().isVisible());
    EXPECT_EQ(before, w.scope(0).source); // an oscillator keeps the source
    EXPECT_EQ(undo, w.undoCount());

    e.setSelectedModule({ METAPATCH_SECTION_MOD, 4 });
    EXPECT_EQ(16, w.scope(0).source);
    EXPECT_EQ(1, w.scope(1).source); // the fixed scope keeps expression
    EXPECT_TRUE(w.signal().selected == (metapatch_module_coords_t{ METAPATCH_SECTION_MOD, 4 }));
    EXPECT_TRUE(w.advanced().selected == (metapatch_module_coords_t{ METAPATCH_SECTION_MOD, 4 }));
}

TEST(EditorView, MonitorButtonFollowsTemporaryPoint)
{
    Window w;
    auto& e = w.e();
    auto& button = *e.buttons[NorvaProcessorEditor::monitorButton];
    EXPECT_EQ(juce::String("OFF"), button.caption);
    e.monitorPoints.toolbar = 3;
    e.setTemporaryMonitorPoint(8);
    EXPECT_EQ(juce::String("Main (Pre-FX)"), button.caption);
    EXPECT_EQ(8, w.processor->monitorPoint.load());
    EXPECT_EQ(8, w.signal().monitorPoint);
    e.setTemporaryMonitorPoint(11);
    EXPECT_EQ(juce::String("FX1"), button.caption);
    EXPECT_EQ(3, w.processor->monitorPoint.load());
    e.monitorPoints.toolbar = 11;
    e.setTemporaryMonitorPoint(11);
    EXPECT_EQ(juce::String("OFF"), button.caption);
    EXPECT_FALSE(button.on);
}

// --- Edit path ---------------------------------------------------------------------------------------

TEST(EditorEditPath, ChangeSetMarksAndUndoGrouping)
{
    Window w;
    auto& e = w.e();
    e.editFlushTimer.stopTimer();
    const metapatch_param_coords_t volume{ METAPATCH_SECTION_GENERAL, 0, 2 };
    const metapatch_param_coords_t other{ METAPATCH_SECTION_GENERAL, 0, 3 };
    const auto undo = w.undoCount();

    // A drag: first edit with a snapshot, the rest suppressed.
    e.editPatch(metapatch_edit_set(volume, 40));
    EXPECT_TRUE(e.editFlushTimer.isTimerRunning());
    EXPECT_EQ(30, e.editFlushTimer.getTimerInterval());
    e.setSuppressUndo(true);
    e.editPatch(metapatch_edit_set(volume, 50));
    e.editPatch(metapatch_edit_set(volume, 60));
    e.setSuppressUndo(false);
    EXPECT_EQ(undo + 1, w.undoCount());
    EXPECT_EQ(2, e.pendingChanges.modules[0]);
    EXPECT_EQ(60, w.processor->document.currentPatch.bytes[2]);

    // Another parameter of the same module makes it "!".
    e.editPatch(metapatch_edit_set(other, 10));
    EXPECT_EQ(undo + 2, w.undoCount());
    EXPECT_EQ(METAPATCH_CHANGE_ALL, e.pendingChanges.modules[0]);

    // The flush refreshes the shown view once with the gathered set and blanks it.
    w.processor->document.inAdvancedView = 1;
    const int refreshes = w.advanced().patchChangedCount;
    e.onEditFlushTimer();
    EXPECT_FALSE(e.editFlushTimer.isTimerRunning());
    EXPECT_EQ(refreshes + 1, w.advanced().patchChangedCount);
    EXPECT_EQ(METAPATCH_CHANGE_ALL, w.advanced().lastChanges.modules[0]);
    EXPECT_EQ(METAPATCH_CHANGE_NONE, w.advanced().lastChanges.modules[1]);
    for (uint8_t m : e.pendingChanges.modules)
        ASSERT_EQ(METAPATCH_CHANGE_NONE, m);

    // One undo restores the state before the second gesture.
    w.processor->undo();
    EXPECT_EQ(60, w.processor->document.currentPatch.bytes[2]);
}

TEST(EditorEditPath, TypeChangeSelectsTheModule)
{
    Window w;
    auto& e = w.e();
    e.editPatch(metapatch_edit_set({ METAPATCH_SECTION_OSC, 2, 0 }, 5));
    e.onEditFlushTimer();
    EXPECT_TRUE(e.selectedModule == (metapatch_module_coords_t{ METAPATCH_SECTION_OSC, 2 }));
    EXPECT_TRUE(w.signal().blocks[2].active);
}

TEST(EditorEditPath, MasterVolumeGestureIsOneUndoStep)
{
    Window w;
    auto& e = w.e();
    const auto undo = w.undoCount();
    e.volumeKnob.mouseDown(editor_test::mouseEvent(e.volumeKnob, { 16, 16 }));
    e.volumeKnob.dragTo(-10, false);
    e.volumeKnob.dragTo(-30, false);
    e.volumeKnob.dragTo(-60, false);
    EXPECT_EQ(undo + 1, w.undoCount());
    EXPECT_EQ(e.volumeKnob.value, w.processor->document.masterVolume);
    EXPECT_NE(160, w.processor->document.masterVolume);
    w.processor->undo();
    EXPECT_EQ(160, w.processor->document.masterVolume);
}

namespace
{
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { log.add("value"); }
    void parameterGestureChanged(int, bool starting) override { log.add(starting ? "begin" : "end"); }
    juce::StringArray log;
};
} // namespace

TEST(EditorEditPath, HostHearsEditorChangesButNotItsOwnWrites)
{
    Window w;
    auto& e = w.e();
    auto& p = *w.processor;
    int index = -1;
    for (int i = 0; i < SYNTH_HOST_PARAM_COUNT && index < 0; ++i)
        if (p.hostParameters[i] != nullptr)
            index = i;
    ASSERT_GE(index, 0);
    const auto coords = synth_host_param_coords[index];
    GestureLog listener;
    p.hostParameters[index]->addListener(&listener);

    // A change without an open gesture reaches the host as begin, value, end.
    e.editPatch(metapatch_edit_set(coords, 3));
    e.onEditFlushTimer();
    EXPECT_EQ("begin,value,end", listener.log.joinIntoString(","));

    // Under an open gesture only the value is sent.
    listener.log.clear();
    p.beginHostGesture(coords);
    listener.log.clear();
    e.editPatch(metapatch_edit_set(coords, 4));
    e.onEditFlushTimer();
    p.endHostGesture(coords);
    EXPECT_EQ("value,end", listener.log.joinIntoString(","));

    // A host write refreshes the view at once, with no snapshot and no echo.
    listener.log.clear();
    const auto undo = w.undoCount();
    const int refreshes = w.advanced().patchChangedCount + w.matrix().patchChangedCount;
    p.hostParameters[index]->setValueNotifyingHost(0.9f);
    EXPECT_EQ(refreshes + 1, w.advanced().patchChangedCount + w.matrix().patchChangedCount);
    EXPECT_EQ(undo, w.undoCount());
    EXPECT_EQ("value", listener.log.joinIntoString(","));
    p.hostParameters[index]->removeListener(&listener);
}

TEST(EditorEditPath, PasteModuleIsOneUndoStep)
{
    Window w;
    auto& e = w.e();
    auto& patch = w.processor->document.currentPatch;
    e.copyModule({ METAPATCH_SECTION_GENERAL, 0 });
    EXPECT_FALSE(e.canPasteModule({ METAPATCH_SECTION_GENERAL, 0 }));
    EXPECT_FALSE(e.pasteModule({ METAPATCH_SECTION_OSC, 0 }));

    e.editPatch(metapatch_edit_set({ METAPATCH_SECTION_OSC, 1, 0 }, 7));
    e.copyModule({ METAPATCH_SECTION_OSC, 1 });
    EXPECT_FALSE(e.canPasteModule({ METAPATCH_SECTION_FX, 0 }));
    const auto undo = w.undoCount();
    uint8_t before[20];
    std::memcpy(before, patch.slot(METAPATCH_SECTION_OSC, 2), 20);
    ASSERT_TRUE(e.pasteModule({ METAPATCH_SECTION_OSC, 2 }));
    EXPECT_EQ(undo + 1, w.undoCount());
    EXPECT_EQ(0, std::memcmp(patch.slot(METAPATCH_SECTION_OSC, 1), patch.slot(METAPATCH_SECTION_OSC, 2),
                             e.moduleClipboard.count));
    EXPECT_FALSE(e.undoSuppressed);
    w.processor->undo();
    EXPECT_EQ(0, std::memcmp(before, patch.slot(METAPATCH_SECTION_OSC, 2), 20));
}

// --- Notifications ------------------------------------------------------------------------------------

TEST(EditorNotifications, EachRefreshesWhatItNames)
{
    Window w;
    auto& e = w.e();
    auto& p = *w.processor;
    auto stopAll = [&] {
        e.patchReplacedTimer.stopTimer();
        e.bankChangedTimer.stopTimer();
        e.editFlushTimer.stopTimer();
    };
    stopAll();

    // Patch replaced: pending edits dropped, suppression cleared, refresh in 50 ms.
    e.editPatch(metapatch_edit_set({ 0, 0, 2 }, 9));
    e.setSuppressUndo(true);
    e.changeListenerCallback(&p.patchReplacedBroadcaster);
    EXPECT_FALSE(e.undoSuppressed);
    EXPECT_FALSE(e.editFlushTimer.isTimerRunning());
    EXPECT_EQ(METAPATCH_CHANGE_NONE, e.pendingChanges.modules[0]);
    EXPECT_EQ(50, e.patchReplacedTimer.getTimerInterval());
    EXPECT_FALSE(e.bankChangedTimer.isTimerRunning());
    stopAll();

    e.changeListenerCallback(&p.bankChangedBroadcaster);
    EXPECT_EQ(200, e.bankChangedTimer.getTimerInterval());
    EXPECT_FALSE(e.patchReplacedTimer.isTimerRunning());
    stopAll();

    p.clockSource = 2;
    e.changeListenerCallback(&p.tempoBroadcaster);
    EXPECT_EQ(juce::String("EXT"), e.buttons[NorvaProcessorEditor::tempoButton]->caption);
    p.clockSource = 1;
    p.tempoWord = 120 | 0x7000;
    e.changeListenerCallback(&p.tempoBroadcaster);
    EXPECT_EQ(juce::String("120 BPM"), e.buttons[NorvaProcessorEditor::tempoButton]->caption);
    EXPECT_FALSE(e.patchReplacedTimer.isTimerRunning());

    p.document.polyMode = 1;
    p.midiSelectedMode = 0;
    e.changeListenerCallback(&p.polyModeBroadcaster);
    EXPECT_EQ(juce::String("Mono"), e.buttons[NorvaProcessorEditor::midiModeButton]->caption);
    EXPECT_TRUE(e.buttons[NorvaProcessorEditor::midiModeButton]->highlighted);
    p.document.polyMode = 0;
    e.changeListenerCallback(&p.polyModeBroadcaster);
    EXPECT_FALSE(e.buttons[NorvaProcessorEditor::midiModeButton]->highlighted);

    p.activeTuningName = nullptr;
    p.activeTuningIndex = 2;
    e.changeListenerCallback(&p.tuningBroadcaster);
    EXPECT_EQ(juce::String("TUN3"), e.buttons[NorvaProcessorEditor::tuningButton]->caption);
    p.activeTuningIndex = 8;
    e.changeListenerCallback(&p.tuningBroadcaster);
    EXPECT_EQ(juce::String("None"), e.buttons[NorvaProcessorEditor::tuningButton]->caption);

    p.document.masterVolume = 77;
    e.changeListenerCallback(&p.documentBroadcaster);
    EXPECT_EQ(77, e.volumeKnob.value);
    EXPECT_FALSE(e.patchReplacedTimer.isTimerRunning());
    EXPECT_FALSE(e.bankChangedTimer.isTimerRunning());
}

// Without an audio device no block runs: the captions come from the document.
TEST(EditorNotifications, TuningAndTempoCaptionsBeforeAnyAudioBlock)
{
    Window w;
    auto& p = *w.processor;
    ASSERT_EQ(0, p.clockSource.load());
    ASSERT_EQ(0u, p.document.globalTuningIndex);
    const juce::String slotName = juce::String::fromUTF8(p.document.tunings[0].name);
    EXPECT_EQ(slotName.isEmpty() ? juce::String("TUN1") : slotName,
              w.e().buttons[NorvaProcessorEditor::tuningButton]->caption);
    EXPECT_EQ(juce::String(p.document.internalClockTempo) + " BPM",
              w.e().buttons[NorvaProcessorEditor::tempoButton]->caption);

    p.document.internalClockTempo = 97;
    w.open(true);
    EXPECT_EQ(juce::String("97 BPM"), w.e().buttons[NorvaProcessorEditor::tempoButton]->caption);
}

// Without an audio output the status bar says so whenever no hover help
// holds it, until an output opens; outside the application nothing is said.
TEST(EditorNotifications, StatusBarSaysWhileNoAudioOutputIsOpen)
{
    static bool outputOpen = false;
    outputOpen = false;
    NorvaAppHooks::audioOutputOpen = [] { return outputOpen; };
    {
        Window w;
        auto& e = w.e();
        EXPECT_EQ(noeNoAudioOutputTitle, e.statusBar.title);
        EXPECT_EQ(noeNoAudioOutputText, e.statusBar.text);
        e.showStatusMessage("Cutoff", "Filter cutoff");
        e.onFeedbackTimer();
        EXPECT_EQ(juce::String("Cutoff"), e.statusBar.title); // hover help keeps the bar
        e.clearStatusMessage();
        EXPECT_EQ(noeNoAudioOutputTitle, e.statusBar.title);
        outputOpen = true;
        e.onFeedbackTimer();
        EXPECT_TRUE(e.statusBar.title.isEmpty());
        outputOpen = false;
        e.onFeedbackTimer();
        EXPECT_EQ(noeNoAudioOutputTitle, e.statusBar.title);
    }
    NorvaAppHooks::audioOutputOpen = nullptr;
    Window plugin(false);
    EXPECT_TRUE(plugin.e().statusBar.title.isEmpty());
}

// The tear-down drops the icon typeface; the next use makes a new one.
TEST(EditorTearDown, ReleasesTheIconTypeface)
{
    Window w;
    const juce::Typeface::Ptr held = NOEIconFont::getTypeface();
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(held.get(), NOEIconFont::getTypeface().get());
    w.editor = nullptr;
    EXPECT_EQ(1, held->getReferenceCount());
    const juce::Typeface::Ptr next = NOEIconFont::getTypeface();
    EXPECT_NE(held.get(), next.get());
}

TEST(EditorNotifications, PatchReplacedRefreshRedrawsEverythingAndClearsLiveDisplays)
{
    Window w;
    auto& e = w.e();
    auto& p = *w.processor;
    p.document.inAdvancedView = 1;
    p.document.currentPatch.bytes[1] = 4; // colour
    w.signal().liveLevelsReceived = true;
    e.meters[NorvaProcessorEditor::meterA]->value = 0.5f;
    const int scopeClears = w.scope(1).clearCount;
    const auto selected = e.selectedModule;
    e.onPatchReplacedTimer();
    EXPECT_FALSE(e.patchReplacedTimer.isTimerRunning());
    for (uint8_t m : w.advanced().lastChanges.modules)
        ASSERT_EQ(METAPATCH_CHANGE_ALL, m);
    EXPECT_EQ(4, e.patchColour);
    EXPECT_EQ(4u, patchColourOf(e.lookAndFeel->getColourScheme()));
    EXPECT_TRUE(e.selectedModule == selected);
    EXPECT_EQ(0.0f, e.meters[NorvaProcessorEditor::meterA]->value);
    EXPECT_GT(w.scope(1).clearCount, scopeClears);
    EXPECT_FALSE(w.signal().liveLevelsReceived);
    EXPECT_FLOAT_EQ((float) p.document.currentPatch.bytes[32] / 127.0f, w.signal().levels[0]);
    EXPECT_EQ(juce::String(juce::roundToInt(0) + (int) e.loadMeter.load) + "%", e.loadMeter.text);
}

// --- Live feedback -------------------------------------------------------------------------------------

TEST(EditorFeedback, SpeedTransitions)
{
    Window w;
    auto& e = w.e();
    EXPECT_EQ(30, e.feedbackTimer.getTimerInterval());

    e.meters[NorvaProcessorEditor::meterB]->value = 0.3f;
    int clears = w.scope(0).clearCount;
    e.setFeedbackSpeed(1);
    EXPECT_EQ(100, e.feedbackTimer.getTimerInterval());
    EXPECT_EQ(0.3f, e.meters[NorvaProcessorEditor::meterB]->value);
    EXPECT_EQ(clears, w.scope(0).clearCount);

    e.setFeedbackSpeed(2);
    EXPECT_FALSE(e.feedbackTimer.isTimerRunning());
    EXPECT_EQ(0.0f, e.meters[NorvaProcessorEditor::meterB]->value);
    EXPECT_EQ(clears + 1, w.scope(0).clearCount);

    clears = w.scope(0).clearCount;
    e.setFeedbackSpeed(2);
    EXPECT_EQ(clears, w.scope(0).clearCount);

    e.setFeedbackSpeed(0);
    EXPECT_EQ(30, e.feedbackTimer.getTimerInterval());
    EXPECT_EQ(0, w.settings().getIntValue(NOESettings::feedbackSpeed, -1));

    EXPECT_EQ(30, NOESettings::feedbackIntervalMs(0));
    EXPECT_EQ(100, NOESettings::feedbackIntervalMs(-3));
    EXPECT_EQ(0, NOESettings::feedbackIntervalMs(2));
    EXPECT_EQ(0, NOESettings::feedbackIntervalMs(5));
}

TEST(EditorFeedback, LevelComparisonInTenths)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float shown, incoming;
        bool replaced;
        float after;
    };
    const Case cases[] = {
        { 0.50f, 0.65f, false, 0.50f }, { 0.50f, 0.70f, true, 0.70f }, { 0.70f, 0.50f, true, 0.50f },
        { 0.0f, nan, false, 0.0f },     { 0.0f, inf, false, 0.0f },    { 0.0f, -inf, false, 0.0f },
        { 0.0f, 1e30f, true, 1000.0f }, { 0.3f, 0.3f, false, 0.3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shown) + " -> " + std::to_string(c.incoming));
        float shown = c.shown;
        EXPECT_EQ(c.replaced, NOEFeedback::updateLevel(shown, c.incoming));
        EXPECT_EQ(c.after, shown);
    }
}

TEST(EditorFeedback, TickFeedsMetersScopesSignalAndViewSkippingBadValues)
{
    Window w;
    auto& e = w.e();
    auto& p = *w.processor;
    p.document.inAdvancedView = 1;
    auto& frame = p.feedbackSnapshot.back();
    std::memset(&frame, 0, sizeof frame);
    frame.snapshot.sources[2] = 0.25f;                                      // meter A
    frame.snapshot.sources[3] = std::numeric_limits<float>::quiet_NaN();    // meter B
    frame.snapshot.sources[1] = 0.5f;                                       // scope 2
    frame.snapshot.signalLevels = frame.signalLevels;
    frame.signalLevels[5] = 0.8f;
    frame.signalLevels[6] = std::numeric_limits<float>::quiet_NaN();
    p.feedbackSnapshot.publish();
    e.meters[NorvaProcessorEditor::meterB]->value = 0.125f;
    const int feedbacks = w.advanced().feedbackCount;

    e.onFeedbackTimer();
    EXPECT_EQ(0.25f, e.meters[NorvaProcessorEditor::meterA]->value);
    EXPECT_EQ(0.125f, e.meters[NorvaProcessorEditor::meterB]->value);
    ASSERT_FALSE(w.scope(1).trace.empty());
    EXPECT_EQ(0.5f, w.scope(1).trace.back());
    EXPECT_TRUE(w.signal().liveLevelsReceived);
    EXPECT_FLOAT_EQ(0.8f, w.signal().levels[5]);
    EXPECT_TRUE(std::isfinite(w.signal().levels[6]));
    EXPECT_EQ(feedbacks + 1, w.advanced().feedbackCount);
}

// --- Settings and appearance ------------------------------------------------------------------------------

TEST(EditorSettings, DefaultsAndFirstRun)
{
    Window w;
    auto& s = w.settings();
    EXPECT_EQ(0, s.getIntValue(NOESettings::appearance, 0));
    EXPECT_FALSE(s.containsKey(NOESettings::appearance));
    EXPECT_FALSE(s.containsKey(NOESettings::feedbackSpeed));
    EXPECT_FALSE(s.containsKey(NOESettings::useSoftwareRenderer));
    EXPECT_FALSE(s.containsKey(NOESettings::freezeWhenInactive));
    // The first start opened the audio settings and noted it.
    EXPECT_EQ(1, w.e().settingsOpened);
    EXPECT_TRUE(s.getBoolValue(NOESettings::didFirstRun, false));
    w.open(true);
    EXPECT_EQ(0, w.e().settingsOpened);
    s.removeValue(NOESettings::didFirstRun);
    w.open(true);
    EXPECT_EQ(1, w.e().settingsOpened);
    // Outside the standalone application there is no first-run window.
    s.removeValue(NOESettings::didFirstRun);
    w.open(false);
    EXPECT_EQ(0, w.e().settingsOpened);
}

TEST(EditorSettings, RendererIsAppliedAfterTheFirstPaintOnScreen)
{
    // The first run dims the editor for the settings window while it is
    // built: that snapshot is no paint on the screen.
    NorvaAppHooks::openAudioSettings = [](std::function<void()>) {};
    Window w;
    NorvaAppHooks::openAudioSettings = nullptr;
    auto& e = w.e();
    ASSERT_EQ(1, e.settingsOpened);
    e.overlay.hide();
    pumpMessages();
    EXPECT_EQ(0, e.rendererApplications);
    if (!prepareBareXDisplay() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    e.setSize(1200, 700);
    e.addToDesktop(0);
    e.setVisible(true);
    auto* peer = e.getPeer();
    ASSERT_NE(peer, nullptr);
    e.repaint();
    peer->performAnyPendingRepaintsNow();
    pumpMessages();
    EXPECT_EQ(1, e.rendererApplications);
    // Later paints leave the renderer as it is.
    e.repaint();
    peer->performAnyPendingRepaintsNow();
    pumpMessages();
    EXPECT_EQ(1, e.rendererApplications);
    e.removeFromDesktop();
}

TEST(EditorSettings, UnreadableFileIsSetAsideBeforeJuceReadsIt)
{
    juce::TemporaryFile folder;
    juce::ApplicationProperties properties;
    juce::PropertiesFile::Options o;
    o.applicationName = "NorvaV";
    o.filenameSuffix = ".xml";
    o.folderName = folder.getFile().getFullPathName();
    properties.setStorageParameters(o);
    const auto file = o.getDefaultFile();
    file.getParentDirectory().createDirectory();
    // A comment followed by text: JUCE's reader would loop forever on this.
    file.replaceWithText("<?xml version=\"1.0\"?><PROPERTIES><!-- x -->text<VALUE name=\"Appearance\" val=\"2\"/>"
                         "</PROPERTIES>");
    EXPECT_FALSE(NOESettings::settingsFileIsReadable(file));
    auto* settings = NOESettings::openUserSettings(properties);
    ASSERT_NE(nullptr, settings);
    EXPECT_FALSE(settings->containsKey("Appearance"));
    EXPECT_EQ(1, file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "NorvaV.xml.unreadable-*"));

    file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"A\" val=\"&quot;\"/>"
                         "<VALUE name=\"Appearance\" val=\"1\"/></PROPERTIES>");
    EXPECT_TRUE(NOESettings::settingsFileIsReadable(file));
}

TEST(EditorAppearance, SchemesAndRepeatedColour)
{
    struct Case
    {
        int appearance, row;
    };
    for (const auto c : { Case{ 1, 0 }, Case{ 2, 1 }, Case{ 3, 2 }, Case{ 4, 3 } })
    {
        SCOPED_TRACE(c.appearance);
        Window w(true, [&](juce::PropertiesFile& s) { s.setValue(NOESettings::appearance, c.appearance); });
        EXPECT_EQ(c.row, schemeRowOf(w.e().lookAndFeel->getColourScheme()));
    }

    Window w;
    auto& e = w.e();
    const int applied = e.appearanceApplications;
    e.setPatchColour(e.patchColour);
    EXPECT_EQ(applied, e.appearanceApplications);
    e.setPatchColour(6);
    EXPECT_EQ(applied + 1, e.appearanceApplications);
    EXPECT_EQ(6, patchColourOf(e.lookAndFeel->getColourScheme()));
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), e.lookAndFeel.get());

    // Dark: the settings value, the scheme, the logo colour and the painted window follow.
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::appearanceDark));
    EXPECT_EQ(2, w.settings().getIntValue(NOESettings::appearance));
    EXPECT_EQ(1, schemeRowOf(e.lookAndFeel->getColourScheme()));
    EXPECT_EQ(e.lookAndFeel->findColour(lightAccentColourId), e.logoColour);
    const auto dark = editor_test::snapshot(e);
    editor_test::saveForViewing(dark, "editor_window_dark");
    const auto background = dark.getPixelAt(e.viewContainer.getX() + 5, e.viewContainer.getBottom() - 5);
    EXPECT_LT(background.getBrightness(), 0.35f);
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::appearanceLight));
    const auto light = editor_test::snapshot(e);
    editor_test::saveForViewing(light, "editor_window_light");
    EXPECT_GT(light.getPixelAt(e.viewContainer.getX() + 5, e.viewContainer.getBottom() - 5).getBrightness(), 0.65f);

    // Closing the window hands the default look-and-feel back: popup menus
    // and dialogs opened later must not draw with a deleted one.
    const auto* own = e.lookAndFeel.get();
    w.editor = nullptr;
    EXPECT_NE(own, &juce::LookAndFeel::getDefaultLookAndFeel());
}

// --- The audio thread with the window open ----------------------------------------------------------------

TEST(EditorAudio, NoAllocationOnTheAudioPathWithTheWindowOpen)
{
    Window w;
    auto& p = *w.processor;
    p.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    size_t allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        if (block % 20 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60 + block % 12, (uint8_t) 100), 3);
        if (block % 7 == 0)
        {
            w.e().editPatch(metapatch_edit_set({ 0, 0, 2 }, (uint8_t) (block & 0x7F)));
            w.e().onFeedbackTimer();
        }
        norva::test::AllocationCounter counter;
        p.processBlock(buffer, midi);
        allocations += counter.count() + counter.deallocations();
        midi.clear();
    }
    EXPECT_EQ(0u, allocations);
    p.releaseResources();
}

TEST(EditorBank, DelegateRowsOutsideTheBankDoNothing)
{
    Window w;
    auto& e = w.e();
    const auto record = e.getPatchName(200);
    EXPECT_EQ(0, record.name[0]);
    EXPECT_EQ(0, record.colour);
    EXPECT_EQ(0, e.getPatchName(-1).name[0]);
    EXPECT_STREQ(w.processor->document.bank[0].name(), e.getPatchName(0).name);
    const auto undo = w.undoCount();
    e.selectPatch(-1);
    e.selectPatch(200);
    e.movePatch(-1, 3);
    EXPECT_EQ(undo, w.undoCount());
    e.selectPatch(5);
    EXPECT_EQ(5, e.getCurrentPatchIndex());
    EXPECT_EQ(undo + 1, w.undoCount());
}
