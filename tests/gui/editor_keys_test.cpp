// The editor window's keys and alerts, and where the file choosers start.
// On the display (Xvfb): the window with its real views on a real processor
// gets its keys through its peer, as typed keys arrive. Ctrl+Up and Ctrl+Down
// step through the bank wherever the keyboard focus is; a shortcut whose
// command is disabled, and a paste of text that holds no patch, write nothing
// on the terminal (JUCE's alert is a BEL byte on stdout) and flash the window.
#include "captured_output_support.h"
#include "temp_folder_support.h"
#include "message_loop_support.h"
#include "editor_commands_test_support.h"
#include "editor_test_support.h"
#include "editor_window_test_support.h"

#include "ui/components/NOEBankComponent.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/editor/NOEEditorCommands.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEEditorViews.h"
#include "ui/editor/NOEPatchClipboard.h"
#include "ui/editor/NOEPatchFiles.h"
#include "ui/editor/NOETuningActions.h"
#include "ui/editor/NOETuningImport.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <typeinfo>

bool prepareBareXDisplay();

namespace
{
using namespace editor_test;

bool haveDisplay()
{
    return prepareBareXDisplay() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The editor window with its real views, on the desktop, first slot loaded
// and nothing to undo.
struct KeyWindow
{
    KeyWindow()
    {
        NOEEditorViews::useStandIns = false;
        processor = std::make_unique<NorvaProcessor>();
        useSettingsFolder(*processor, folder);
        processor->settings.getUserSettings()->setValue(NOESettings::didFirstRun, true);
        NorvaProcessorEditor::Options options;
        options.standalone = true;
        options.softwareRendererOnly = true;
        editor = std::make_unique<NorvaProcessorEditor>(*processor, options);
        editor->rebuildView();
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        editor->toFront(true);
        synth_undo_clear(processor->undoRing);
        editor->commandManager.commandStatusChanged();
    }
    ~KeyWindow()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatchPending();
        editor->removeFromDesktop();
        editor = nullptr;
        NOEEditorViews::useStandIns = previousStandIns;
        // The editor made its look-and-feel the default and left none behind.
        juce::LookAndFeel::setDefaultLookAndFeel(previousDefault);
    }

    // A key as typed: through the window's peer to the focused component and up.
    void type(const juce::KeyPress& key)
    {
        ASSERT_NE(editor->getPeer(), nullptr);
        editor->getPeer()->handleKeyPress(key);
    }
    bool focus(juce::Component& c)
    {
        c.grabKeyboardFocus();
        return pumpUntil([&c] { return c.hasKeyboardFocus(false); }, 10.0);
    }
    uint64_t bankIndex() const { return processor->document.bankIndex; }
    NOEBankComponent* bank() const { return dynamic_cast<NOEBankComponent*>(editor->bankList.get()); }
    void showView(bool advanced)
    {
        editor->invokeCommand(advanced ? NOECommands::editorView : NOECommands::matrixView);
        editor->rebuildView();
        dispatchPending();
    }

    const bool previousStandIns = NOEEditorViews::useStandIns;
    juce::LookAndFeel* const previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
    juce::TemporaryFile tempFolder;
    juce::File folder = tempFolder.getFile();
    std::unique_ptr<NorvaProcessor> processor;
    std::unique_ptr<NorvaProcessorEditor> editor;
};

const juce::KeyPress ctrlUp(juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0);
const juce::KeyPress ctrlDown(juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0);

// Every component of the window that takes the keyboard focus, as it stands.
void collectFocusable(juce::Component& c, std::vector<juce::Component::SafePointer<juce::Component>>& out)
{
    if (c.getWantsKeyboardFocus() && c.isShowing() && c.isEnabled())
        out.emplace_back(&c);
    for (auto* child : c.getChildren())
        collectFocusable(*child, out);
}
} // namespace

// JUCE's alert sound on Linux writes a BEL byte on stdout; the editor's
// look-and-feel writes nothing and hands the alert to whoever answers it:
// its own handler, else the default look-and-feel's when that is one of ours.
TEST(EditorAlert, LookAndFeelAlertWritesNothingAndReachesTheHandler)
{
    auto shared = createLookAndFeel(makeColourScheme(0, 6));
    auto viewOwn = createLookAndFeel(makeColourScheme(0, 6));
    int answered = 0;
    shared->onAlert = [&answered] { ++answered; };

    juce::LookAndFeel* const previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
    juce::LookAndFeel_V4 plain; // one of JUCE's own as the default
    CapturedOutput terminal;
    juce::LookAndFeel::setDefaultLookAndFeel(&plain);
    viewOwn->playAlertSound(); // no handler anywhere: silent
    const int withJuceDefault = answered;
    shared->playAlertSound();
    juce::LookAndFeel::setDefaultLookAndFeel(shared.get());
    viewOwn->playAlertSound(); // a view's own look-and-feel passes it on
    juce::LookAndFeel::setDefaultLookAndFeel(previousDefault);
    const juce::String written = terminal.finish();

    EXPECT_EQ(written, "");
    EXPECT_EQ(withJuceDefault, 0);
    EXPECT_EQ(answered, 2);
}

// A paste of text that holds no patch sounds the alert: here a flash of the
// window, which changes what it shows for a moment and then goes.
TEST(EditorAlert, PasteWithoutAPatchFlashesTheWindowQuietly)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    KeyWindow w;
    auto& e = *w.editor;
    const juce::Image before = snapshot(e);
    const uint64_t undo = w.processor->undoRing.count;
    {
        CapturedOutput terminal;
        EXPECT_FALSE(noePastePatchText(e, "no patch here"));
        EXPECT_EQ(terminal.finish(), "");
    }
    EXPECT_EQ(w.processor->undoRing.count, undo); // nothing else happened
    EXPECT_EQ(e.visualBell.rings, 1);
    ASSERT_TRUE(e.visualBell.isLit());
    const juce::Image lit = snapshot(e);
    saveForViewing(lit, "visual_bell");
    const juce::Point<int> spot(e.getWidth() / 2, e.getHeight() / 2);
    EXPECT_NE(lit.getPixelAt(spot.x, spot.y).getARGB(), before.getPixelAt(spot.x, spot.y).getARGB());
    // The wash is light: the picture under it stays readable.
    const auto under = before.getPixelAt(spot.x, spot.y), over = lit.getPixelAt(spot.x, spot.y);
    EXPECT_LT(std::abs(under.getBrightness() - over.getBrightness()), 0.35f);
    const auto wash = [&e]
    {
        juce::Image image(juce::Image::ARGB, 4, 4, true);
        juce::Graphics g(image);
        e.visualBell.paint(g);
        return image.getPixelAt(1, 1);
    };
    EXPECT_GT(wash().getAlpha(), 0);
    ASSERT_TRUE(pumpUntil([&e] { return !e.visualBell.isLit(); }));
    EXPECT_EQ(wash().getAlpha(), 0); // gone again
}

// Shortcuts whose command is disabled, typed with the focus on the window
// and on the bank list: nothing on the terminal, nothing changed, a flash.
TEST(EditorKeys, DisabledShortcutsWriteNothingOnTheTerminal)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    KeyWindow w;
    auto& e = *w.editor;
    auto* bank = w.bank();
    ASSERT_NE(bank, nullptr);
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    const struct
    {
        const char* name;
        juce::KeyPress key;
        int command;
    } cases[] = {
        { "Ctrl+Z, nothing to undo", juce::KeyPress('z', ctrl, 0), NOECommands::undo },
        { "Ctrl+Shift+Z, nothing to redo", juce::KeyPress('z', ctrl | shift, 0), NOECommands::redo },
        { "Ctrl+C, no module selected", juce::KeyPress('c', ctrl, 0), NOECommands::copy },
        { "Ctrl+V, no module copied", juce::KeyPress('v', ctrl, 0), NOECommands::paste },
        { "Ctrl+Up at the first slot", ctrlUp, NOECommands::previousPatch },
    };
    for (const bool advanced : { false, true })
    {
        w.showView(advanced);
        for (juce::Component* target : std::initializer_list<juce::Component*>{ &e, &bank->listBox })
        {
            if (!w.focus(*target))
                GTEST_SKIP() << "the display gives no keyboard focus";
            for (const auto& c : cases)
            {
                SCOPED_TRACE(std::string(c.name) + (advanced ? ", editor view" : ", matrix view")
                             + (target == &e ? ", window focused" : ", bank list focused"));
                juce::ApplicationCommandInfo info(c.command);
                ASSERT_TRUE(e.commandManager.getTargetForCommand(c.command, info) != nullptr);
                EXPECT_NE(info.flags & juce::ApplicationCommandInfo::isDisabled, 0); // the case holds
                const int rings = e.visualBell.rings;
                const uint64_t undo = w.processor->undoRing.count;
                CapturedOutput terminal;
                w.type(c.key);
                dispatchPending();
                EXPECT_EQ(terminal.finish(), "");
                EXPECT_GT(e.visualBell.rings, rings);
                EXPECT_EQ(w.bankIndex(), 0u);
                EXPECT_EQ(w.processor->undoRing.count, undo);
            }
        }
    }
}

// Ctrl+Down and Ctrl+Up load the next and the previous patch whatever has
// the keyboard focus: the bank list (whose own arrow keys only move its
// highlight), the widgets of both views, the window itself.
TEST(EditorKeys, PatchStepKeysWorkWhereverTheFocusIs)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    KeyWindow w;
    auto& e = *w.editor;
    auto* bank = w.bank();
    ASSERT_NE(bank, nullptr);
    w.processor->loadPatch(4);
    dispatchPending();
    bool sawBankList = false;
    int tried = 0;
    for (const bool advanced : { false, true })
    {
        w.showView(advanced);
        std::vector<juce::Component::SafePointer<juce::Component>> focusable;
        collectFocusable(e, focusable);
        for (auto& c : focusable)
        {
            juce::Component* target = c.getComponent();
            if (target == nullptr || !target->isShowing())
                continue; // rebuilt meanwhile
            const std::string what = std::string(typeid(*target).name()) + " \"" + target->getName().toStdString()
                                     + "\"" + (advanced ? ", editor view" : ", matrix view");
            if (!w.focus(*target))
            {
                ADD_FAILURE() << what << " wants the focus but gets none";
                continue;
            }
            SCOPED_TRACE(what);
            sawBankList |= target == &bank->listBox;
            ++tried;
            const uint64_t from = w.bankIndex();
            w.type(ctrlDown);
            EXPECT_EQ(w.bankIndex(), from + 1);
            w.type(ctrlUp);
            EXPECT_EQ(w.bankIndex(), from);
            dispatchPending();
        }
    }
    EXPECT_TRUE(sawBankList);
    EXPECT_GT(tried, 2);

    // The list's own arrow key moves its highlight only; Ctrl+Down then
    // loads the slot after the loaded one.
    ASSERT_TRUE(w.focus(bank->listBox));
    bank->listBox.selectRow(4);
    w.type(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(bank->listBox.getSelectedRow(), 5);
    EXPECT_EQ(w.bankIndex(), 4u);
    w.type(ctrlDown);
    EXPECT_EQ(w.bankIndex(), 5u);
    ASSERT_TRUE(pumpUntil([bank] { return bank->listBox.getSelectedRow() == 5; }));
}

namespace
{
// HOME for one test, put back afterwards.
struct Home
{
    Home()
    {
        const char* saved = std::getenv("HOME");
        savedHome = saved != nullptr ? saved : "";
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        noeNoteChooserResult(juce::File());
    }
    ~Home()
    {
        noeNoteChooserResult(juce::File());
        setenv("HOME", savedHome.c_str(), 1);
        folder.deleteRecursively();
    }
    std::string savedHome;
    juce::File folder = makeTemporaryFolder("norva-home");
};

// JUCE's own chooser on screen (no desktop chooser under Xvfb), when it has this title.
juce::FileChooserDialogBox* chooserOnScreen(const juce::String& title)
{
    auto* mcm = juce::ModalComponentManager::getInstance();
    auto* box = mcm->getNumModalComponents() > 0 ? dynamic_cast<juce::FileChooserDialogBox*>(mcm->getModalComponent(0))
                                                 : nullptr;
    return box != nullptr && box->getName() == title ? box : nullptr;
}

// Picks `file` in the chooser on screen from its list, as a click on its row
// does (the tuning chooser takes several files: its name field is read-only),
// and accepts.
bool pickInChooser(const juce::String& title, const juce::File& file)
{
    auto* box = chooserOnScreen(title);
    auto* browser = box != nullptr ? findDescendant<juce::FileBrowserComponent>(*box) : nullptr;
    if (browser == nullptr)
        return false;
    browser->setRoot(file.getParentDirectory());
    auto* list = findDescendant<juce::FileListComponent>(*browser);
    if (list == nullptr)
        return false;
    // The folder is read on a thread of its own.
    if (!pumpUntil([&] {
            list->setSelectedFile(file);
            return browser->getNumSelectedFiles() == 1 && browser->getSelectedFile(0) == file;
        }))
        return false;
    box->exitModalState(1);
    dispatchPending();
    return true;
}

// Every file chooser of the program: the four of patch and bank files and the
// tuning import's, each opened as its command opens it.
struct Choosers
{
    Choosers()
    {
        host.editor.addToDesktop(0);
        host.editor.setVisible(true);
        tunings = std::make_unique<NOETuningActions>(*host.processor, NOETuningActions::Hooks{});
    }
    ~Choosers()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatchPending();
        host.editor.removeFromDesktop();
    }
    struct Kind
    {
        const char* title;
        std::function<void(Choosers&)> open;
    };
    static const std::vector<Kind>& kinds()
    {
        static const std::vector<Kind> all = {
            { "Import patch", [](Choosers& c) { noeImportPatchWithChooser(c.host); } },
            { "Export patch", [](Choosers& c) { noeExportPatchWithChooser(c.host); } },
            { "Import bank", [](Choosers& c) { noeImportBankWithChooser(c.host); } },
            { "Export bank", [](Choosers& c) { noeExportBankWithChooser(c.host); } },
            { NOETuningImport::chooserTitle, [](Choosers& c) { c.tunings->importTuning(0); } },
        };
        return all;
    }
    // The folder each chooser shows when it opens; each is cancelled again.
    std::vector<std::string> startFolders()
    {
        std::vector<std::string> folders;
        for (const auto& kind : kinds())
        {
            kind.open(*this);
            auto* box = chooserOnScreen(kind.title);
            auto* browser = box != nullptr ? findDescendant<juce::FileBrowserComponent>(*box) : nullptr;
            folders.push_back(kind.title + std::string(": ")
                              + (browser != nullptr ? browser->getRoot().getFullPathName() : "(no chooser)")
                                    .toStdString());
            if (box != nullptr)
                box->exitModalState(0);
            dispatchPending();
        }
        return folders;
    }
    FakeCommandHost host;
    Themed themed { host.editor };
    std::unique_ptr<NOETuningActions> tunings;
};
} // namespace

// Every chooser, the tuning import's too, takes the keys in its name field,
// and Escape there cancels it as it does every other dialog (the field alone
// would only unselect the proposed name): nothing is written or read, the
// editor is back; a second Escape finds no chooser.
TEST(EditorChoosers, EscapeClosesEveryChooser)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop chooser is installed: JUCE's own chooser is not shown";
    Home home;
    Choosers choosers;
    auto& host = choosers.host;
    const juce::File there = home.folder.getChildFile("there.norvaoxe-patch");
    ASSERT_TRUE(there.replaceWithText("kept"));
    host.editor.grabKeyboardFocus();
    const uint64_t undo = host.undoCount();
    for (const auto& kind : Choosers::kinds())
    {
        SCOPED_TRACE(kind.title);
        kind.open(choosers);
        dispatchPending();
        auto* box = chooserOnScreen(kind.title);
        ASSERT_NE(nullptr, box);
        findDescendant<juce::FileBrowserComponent>(*box)->setRoot(home.folder);
        auto* field = noeChooserNameField(*box);
        ASSERT_NE(nullptr, field);
        // The display gives the chooser's window focus when it gets to it (a
        // busy machine's display later than the chooser's first messages).
        ASSERT_TRUE(pumpUntil([field] { return field->hasKeyboardFocus(false); }));
        field->setText(there.getFileName(), false); // a name Return would take
        auto* peer = host.editor.getPeer();
        ASSERT_NE(nullptr, peer);
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        dispatchPending();
        EXPECT_EQ(nullptr, chooserOnScreen(kind.title));
        EXPECT_EQ(0, juce::ModalComponentManager::getInstance()->getNumModalComponents());
        EXPECT_TRUE(host.editor.isEnabled());
        EXPECT_FALSE(host.overlay.isShown());
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        dispatchPending();
    }
    EXPECT_EQ(host.undoCount(), undo);
    EXPECT_EQ(there.loadFileAsString(), "kept");
    EXPECT_EQ(1, home.folder.getNumberOfChildFiles(juce::File::findFiles, "*.norvaoxe-*"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(pumpUntil([] { return noeFocusKeepersAlive() == 0; })); // each goes with its chooser
}

// The choosers start in the folder last used by any of them, else in
// ~/Documents when it exists, else in the home folder; a cancelled chooser
// changes nothing, and a folder that is gone is passed over.
TEST(EditorChoosers, EveryChooserStartsInTheFolderLastUsedElseDocumentsElseHome)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop chooser is installed: JUCE's own chooser is not shown";
    Home home;
    Choosers choosers;
    const auto each = [](const juce::File& folder)
    {
        std::vector<std::string> folders;
        for (const auto& kind : Choosers::kinds())
            folders.push_back(kind.title + std::string(": ") + folder.getFullPathName().toStdString());
        return folders;
    };

    EXPECT_EQ(choosers.startFolders(), each(home.folder));
    const juce::File documents = home.folder.getChildFile("Documents");
    ASSERT_TRUE(documents.createDirectory());
    EXPECT_EQ(choosers.startFolders(), each(documents));
    EXPECT_EQ(choosers.startFolders(), each(documents)); // cancelling changes nothing

    // A tuning file chosen: every chooser starts beside it, the patch ones too.
    const juce::File scales = home.folder.getChildFile("scales");
    ASSERT_TRUE(scales.createDirectory());
    const juce::File scale = scales.getChildFile("just.scl");
    ASSERT_TRUE(scale.replaceWithText("! just.scl\nJust\n2\n3/2\n2/1\n"));
    choosers.tunings->importTuning(0);
    ASSERT_TRUE(pickInChooser(NOETuningImport::chooserTitle, scale));
    EXPECT_EQ(choosers.startFolders(), each(scales));

    // A patch file chosen: the tuning chooser follows too.
    const juce::File patches = home.folder.getChildFile("patches");
    ASSERT_TRUE(patches.createDirectory());
    const juce::File patch = patches.getChildFile("Round Sub.norvaoxe-patch");
    ASSERT_TRUE(noeWritePatchFile(choosers.host, patch));
    noeImportPatchWithChooser(choosers.host);
    ASSERT_TRUE(pickInChooser("Import patch", patch));
    EXPECT_EQ(choosers.startFolders(), each(patches));

    // That folder gone: back to the documents folder.
    ASSERT_TRUE(patches.deleteRecursively());
    EXPECT_EQ(choosers.startFolders(), each(documents));
    EXPECT_TRUE(choosers.host.messages.empty());
}
