// The dimming overlay, the alert window and its modal forms, the about
// dialog's texts and the manual's location.
#include "captured_output_support.h"
#include "temp_folder_support.h"
#include "editor_commands_test_support.h"
#include "editor_test_support.h"
#include "message_loop_support.h"
#include "ui/components/NOEColours.h"
#include "ui/components/NOEParamKnob.h"
#include "ui/editor/NOEAboutDialog.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEBankSlotMenu.h"
#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOEForeground.h"
#include "ui/editor/NOEPatchFiles.h"
#include "ui/editor/NOEToolbarMenus.h"
#include "ui/markup/RichTextDisplay.h"

#include <gtest/gtest.h>

#include <numeric>

#include <fcntl.h>
#include <unistd.h>

bool prepareBareXDisplay();
bool foreignWindowTakesFocus();
bool foreignWindowHoldsFocus();
void foreignWindowCloses();

namespace
{
using namespace editor_test;

bool haveDisplay()
{
    return prepareBareXDisplay() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// A command host whose editor is a themed window on the desktop.
struct ShownHost : FakeCommandHost
{
    ShownHost()
    {
        editor.addToDesktop(0);
        editor.setVisible(true);
    }
    ~ShownHost() override { editor.removeFromDesktop(); }
    Themed themed { editor };
};

TEST(EditorOverlay, StackBlurSpreadsAnImpulseEvenly)
{
    std::vector<uint8_t> line(101, 0);
    line[50] = 255;
    noeStackBlurLine(line.data(), (int) line.size(), 1);
    EXPECT_EQ(line[50], (255u * 17u * 454u) >> 17);
    for (int k = 1; k <= 16; ++k)
    {
        EXPECT_EQ(line[(size_t) (50 - k)], line[(size_t) (50 + k)]) << k;
        EXPECT_EQ(line[(size_t) (50 + k)], (255u * (17u - (unsigned) k) * 454u) >> 17) << k;
    }
    EXPECT_EQ(line[33], 0);
    EXPECT_EQ(line[67], 0);

    // Constant lines, and lines of one pixel, come out unchanged.
    for (int n : { 1, 2, 5, 40 })
    {
        std::vector<uint8_t> flat((size_t) n * 3, 200);
        noeStackBlurLine(flat.data(), n, 3);
        EXPECT_EQ(std::accumulate(flat.begin(), flat.end(), 0), 200 * 3 * n) << n;
    }

    // A one-pixel-wide image: every channel, alpha included.
    juce::Image column(juce::Image::ARGB, 1, 7, false);
    for (int y = 0; y < 7; ++y)
        column.setPixelAt(0, y, juce::Colour(0x80402010));
    const juce::Colour before = column.getPixelAt(0, 3);
    noeStackBlur(column);
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(column.getPixelAt(0, y).getARGB(), before.getARGB()) << y;
}

TEST(EditorOverlay, MessageBoxGeometry)
{
    const auto big = DimmingOverlay::layoutBox(1000, 600, "Import bank", "Release the mouse button");
    EXPECT_EQ(big.pad, 14);
    EXPECT_EQ(big.stroke, 3);
    EXPECT_EQ((int) big.titleFont.getHeight(), 23);
    EXPECT_EQ((int) big.messageFont.getHeight(), 14);
    EXPECT_EQ(big.box.getHeight(), 128);
    EXPECT_EQ(big.box.getY(), (580 - 100) / 2 + 10 - 14);
    EXPECT_EQ(big.box.getCentreX(), 500);
    EXPECT_GE(big.box.getWidth(), 428);

    // Smaller than 420 x 120: clamped to the owner.
    const auto small = DimmingOverlay::layoutBox(300, 100, "Import patch", "Release");
    EXPECT_EQ(small.box, juce::Rectangle<int>(0, 0, 300, 100));
    const auto none = DimmingOverlay::layoutBox(0, 0, "T", "M");
    EXPECT_EQ(none.box.getWidth(), 20);
}

struct Painted : juce::Component
{
    Painted() : overlay(*this) { setSize(240, 160); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::red); }
    void paintOverChildren(juce::Graphics& g) override { overlay.paint(g); }
    DimmingOverlay overlay;
};

TEST(EditorOverlay, ShowPaintsTheBlurredOwnerAndTheBox)
{
    Painted owner;
    Themed themed(owner);
    owner.overlay.showPlain();
    ASSERT_TRUE(owner.overlay.isShown());
    const juce::Image plain = snapshot(owner);
    EXPECT_EQ(plain.getPixelAt(120, 80).getARGB(), 0xffff0000u);

    owner.overlay.show("Import patch", "Release the mouse button to import the dragged patch");
    const juce::Image boxed = snapshot(owner);
    saveForViewing(boxed, "overlay_box");
    const juce::Colour background = themed.colour(backgroundColourId);
    const juce::Colour expected = juce::Colours::red.overlaidWith(background.withAlpha(
        (uint8_t) juce::jmin(255, juce::roundToInt(background.getAlpha() * 0.7))));
    const juce::Colour inBox = boxed.getPixelAt(3, 80);
    EXPECT_NEAR(inBox.getRed(), expected.getRed(), 3);
    EXPECT_NEAR(inBox.getGreen(), expected.getGreen(), 3);

    owner.overlay.hide();
    EXPECT_FALSE(owner.overlay.isShown());

    Painted empty;
    empty.setSize(0, 0);
    empty.overlay.show("T", "M");
    EXPECT_FALSE(empty.overlay.isShown());
}

TEST(EditorAbout, DiagnosticsText)
{
    struct Case
    {
        const char* host;
        const char* name;
    };
    const Case names[] = { { "Studio-Mac.local", "Studio-Mac" }, { "studio.LOCAL", "studio" },
                           { "localhost", "localhost" },          { "a.local.local", "a.local" },
                           { "", "" } };
    for (const auto& c : names)
        EXPECT_EQ(noeComputerNameFromHostName(c.host), c.name) << c.host;

    juce::PropertySet none;
    EXPECT_EQ(noeDiagnosticsText(none, "host", "cpu", "model"),
              "Norva V 1.2.2 diagnostics\n---\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<settings/>\r\n\n\n"
              "host\ncpu\nmodel\n");
    juce::PropertySet some;
    some.setValue("Appearance", 2);
    some.setValue("UseSoftwareRenderer", true);
    const juce::String text = noeDiagnosticsText(some, "", "", "");
    EXPECT_TRUE(text.contains("<settings>\r\n  <VALUE name=\"Appearance\" val=\"2\"/>\r\n"));
    EXPECT_TRUE(text.endsWith("</settings>\r\n\n\n\n\n\n"));

    const juce::File tmp = juce::File::createTempFile("model");
    tmp.replaceWithText("Test Machine 3000\nsecond line");
    EXPECT_EQ(noeHardwareModel(tmp), "Test Machine 3000");
    tmp.replaceWithText("");
    EXPECT_EQ(noeHardwareModel(tmp), "Unknown");
    tmp.deleteFile();
    EXPECT_EQ(noeHardwareModel(tmp), "Unknown");
}

TEST(EditorAbout, TextAndManualLocation)
{
    const juce::File installed("/opt/Norva V/resources/" + noeManualFileName);
    for (const juce::File& manual : { juce::File(), installed })
    {
        const juce::String about = noeAboutMarkdown(manual);
        EXPECT_TRUE(about.startsWith("Version 1.2.2\n\n"));
        EXPECT_TRUE(about.containsChar(0xA9));
        // The notice agrees with the licence of the built program.
        EXPECT_TRUE(about.contains("GNU General Public License version 3"));
        EXPECT_FALSE(about.containsIgnoreCase("all rights reserved"));
        EXPECT_FALSE(about.contains("http"));
        EXPECT_TRUE(about.endsWith("can be found in the user manual."));
        EXPECT_FALSE(RichTextDisplay::convertFromMarkdown(about).isEmpty());
        // The only address is the installed manual's, and none without it.
        EXPECT_EQ(about.contains("file://"), manual != juce::File());
    }
    EXPECT_TRUE(noeAboutMarkdown(installed).contains(
        "[" + noeManualFileName + "](file:///opt/Norva%20V/resources/norvav-v1.2.2-manual.html)"));
    EXPECT_EQ(noeFileAddress(juce::File("/a b/c_d*e[f]|g.html")), "file:///a%20b/c%5Fd%2Ae%5Bf%5D%7Cg.html");

    const juce::File folder = makeTemporaryFolder("norva-manual");
    const juce::File executable = folder.getChildFile("Norva V");
    const juce::File manual = folder.getChildFile("resources").getChildFile(noeManualFileName);
    EXPECT_EQ(noeManualFile(executable), manual);
    EXPECT_EQ(noeManualTarget(true, executable), "");
    manual.create();
    EXPECT_EQ(noeManualTarget(true, executable), manual.getFullPathName());
    EXPECT_EQ(noeManualTarget(false, executable), "");
    folder.deleteRecursively();
    manual.getParentDirectory().getChildFile(noeManualFileName).createDirectory(); // a folder of that name
    EXPECT_EQ(noeManualTarget(true, executable), "");
    folder.deleteRecursively();

    // No manual installed beside the test program: nothing is opened.
    bool opened = false;
    EXPECT_FALSE(noeOpenManual([&opened](const juce::String&) { opened = true; return true; }));
    EXPECT_FALSE(opened);
}

// No placeholder address (a host under the reserved ".example" domain) in the
// program's sources or in the code compiled into this test program. The
// pattern is put together at run time, so that this file and binary do not
// hold it.
TEST(EditorAbout, NoPlaceholderAddressAnywhere)
{
    const std::string reserved = std::string(".") + "example";
    const auto holdsPlaceholder = [&reserved](const std::string& bytes) -> std::string
    {
        for (size_t at = bytes.find(reserved); at != std::string::npos; at = bytes.find(reserved, at + 1))
        {
            const char before = at > 0 ? bytes[at - 1] : ' ';
            const char after = at + reserved.size() < bytes.size() ? bytes[at + reserved.size()] : ' ';
            // "host.example", "host.example/", not "example.mid" nor ".example" alone.
            if ((std::isalnum((unsigned char) before) || before == '-')
                && !(std::isalnum((unsigned char) after) || after == '_'))
                return bytes.substr(at > 40 ? at - 40 : 0, 80);
        }
        return {};
    };
    const juce::File root(NORVA_SOURCE_DIR);
    int files = 0;
    for (const char* folder : { "app", "ui", "processor", "engine", "dsp", "patch", "base", "tuning", "tools",
                                "resources", "docs" })
        for (const auto& entry : juce::RangedDirectoryIterator(root.getChildFile(folder), true, "*",
                                                               juce::File::findFiles))
        {
            juce::MemoryBlock data;
            entry.getFile().loadFileAsData(data);
            const std::string found = holdsPlaceholder(std::string((const char*) data.getData(), data.getSize()));
            EXPECT_EQ(found, "") << entry.getFile().getFullPathName();
            ++files;
        }
    EXPECT_GT(files, 100);
    juce::MemoryBlock binary;
    ASSERT_TRUE(juce::File::getSpecialLocation(juce::File::currentExecutableFile).loadFileAsData(binary));
    EXPECT_EQ(holdsPlaceholder(std::string((const char*) binary.getData(), binary.getSize())), "");
    // The check finds one.
    EXPECT_NE(holdsPlaceholder("<https://norva-v" + reserved + "/>"), "");
}

// A PATH with a stub opener that records its argument, and one without any.
struct OpenerPath
{
    OpenerPath()
    {
        folder.createDirectory();
        empty.createDirectory();
        withOpener.createDirectory();
        // Noisy as a real opener without a browser, then records what it was asked to open.
        opener.replaceWithText("#!/bin/sh\n"
                               "echo 'xdg-open: no method available for opening' \"$1\"\n"
                               "echo '/bin/sh: 1: firefox: not found' >&2\n"
                               "printf '%s' \"$1\" > \"$0.tmp\" && /bin/mv \"$0.tmp\" \"$0.opened\"\n",
                               false, false, "\n");
        opener.setExecutePermission(true);
        const char* saved = std::getenv("PATH");
        savedPath = saved != nullptr ? saved : "";
    }
    ~OpenerPath()
    {
        setenv("PATH", savedPath.c_str(), 1);
        folder.deleteRecursively();
    }
    void use(const juce::File& path) { setenv("PATH", path.getFullPathName().toRawUTF8(), 1); }
    // What the stub was asked to open; it runs detached, so wait for its record.
    juce::String waitForOpened() const
    {
        const juce::File record = withOpener.getChildFile("xdg-open.opened");
        const auto until = juce::Time::getMillisecondCounter() + 60000; // generous for a busy machine
        while (!record.existsAsFile() && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep(50);
        const juce::String text = record.loadFileAsString();
        record.deleteFile();
        return text;
    }

    juce::File folder = makeTemporaryFolder("norva-opener");
    juce::File empty = folder.getChildFile("empty"), withOpener = folder.getChildFile("bin");
    juce::File opener = withOpener.getChildFile("xdg-open");
    std::string savedPath;
};

// The opener gets the target as one argument (no shell: quotes and dollars
// stay as they are), and its output goes nowhere.
TEST(EditorAbout, OpenerIsQuietAndGetsTheTargetAsItStands)
{
    OpenerPath paths;
    const juce::String target = "/tmp/a b/$(touch x)'\"; guide.html";
    paths.use(paths.withOpener);
    CapturedOutput output;
    const bool started = noeOpenWithoutShell(target);
    const juce::String opened = paths.waitForOpened();
    const juce::String printed = output.finish();
    EXPECT_TRUE(started);
    EXPECT_EQ(opened, target);
    EXPECT_EQ(printed, "");

    paths.use(paths.empty);
    EXPECT_FALSE(noeOpenWithoutShell("/nowhere/guide.html"));
    EXPECT_FALSE(noeOpenWithoutShell({}));
}

NOEAlertWindow* modalAlert()
{
    auto* mcm = juce::ModalComponentManager::getInstance();
    return mcm->getNumModalComponents() > 0 ? dynamic_cast<NOEAlertWindow*>(mcm->getModalComponent(0)) : nullptr;
}

// The manual alert's read-only field with the path.
juce::TextEditor* manualPathField(juce::Component& alert)
{
    for (auto* child : alert.getChildren())
        if (auto* t = dynamic_cast<juce::TextEditor*>(child); t != nullptr && t->getName() == "User manual")
            return t;
    return nullptr;
}

// With no opener the manual command prints nothing and says so in an alert
// whose path can be selected and copied.
TEST(EditorAbout, FailedManualLaunchIsReportedWithACopyablePath)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    OpenerPath paths;
    paths.use(paths.empty);
    ShownHost host;
    CapturedOutput output;
    // The test program has no manual beside it: the alert names where it belongs.
    EXPECT_FALSE(noeShowManual(host));
    dispatchPending();
    const juce::String printed = output.finish();
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(host.messages.empty());
    const juce::String where =
        noeManualFile(juce::File::getSpecialLocation(juce::File::currentExecutableFile)).getFullPathName();

    const juce::String installed = "/opt/Norva V/resources/" + noeManualFileName;
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1) // an installed manual whose opener cannot be started
            noeShowManualPathAlert(host, "No program could be started to show the user manual.", installed);
        const juce::String path = round == 0 ? where : installed;
        auto* alert = modalAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getName(), "Unable to open the manual");
        auto* field = manualPathField(*alert);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(alert->getLocalBounds().contains(field->getBounds())); // shown whole
        EXPECT_EQ(field->getText(), path);
        EXPECT_TRUE(field->isReadOnly());
        field->selectAll();
        EXPECT_EQ(field->getHighlightedText(), path);
        bool copyButton = false;
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::Button*>(child))
                copyButton |= b->getButtonText() == "Copy Path";
        EXPECT_TRUE(copyButton);
        saveForViewing(snapshot(*alert), "manual_alert");
        juce::SystemClipboard::copyTextToClipboard("before");
        alert->exitModalState(2); // "Copy Path"
        dispatchPending();
        const juce::String copied = juce::SystemClipboard::getTextFromClipboard();
        EXPECT_EQ(copied, path);
    }
    EXPECT_TRUE(host.editor.isEnabled());

    // Without an installed manual no opener is tried.
    bool tried = false;
    EXPECT_FALSE(noeShowManual(host, [&tried](const juce::String&) { tried = true; return false; }));
    EXPECT_FALSE(tried);
    dispatchPending();
    if (auto* alert = modalAlert())
        alert->exitModalState(1);
    dispatchPending();
}

// A click on the about dialog's address closes the dialog and gives the
// manual command's answer: the opener gets the manual, or, with no opener,
// the alert with the path and "Copy Path" (nothing on the terminal either way).
TEST(EditorModal, AboutAddressAnswersAsTheManualCommand)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    for (const bool withOpener : { true, false })
    {
        SCOPED_TRACE(withOpener ? "opener" : "no opener");
        OpenerPath paths;
        paths.use(withOpener ? paths.withOpener : paths.empty);
        const juce::File manual = paths.folder.getChildFile("Norva V/resources").getChildFile(noeManualFileName);
        manual.create();
        ShownHost host;
        juce::PropertySet settings;
        noeShowAboutDialog(host, settings, manual);
        auto* about = modalAlert();
        ASSERT_NE(about, nullptr);
        RichTextDisplay* text = nullptr;
        for (auto* child : about->getChildren())
            if (auto* t = dynamic_cast<RichTextDisplay*>(child))
                text = t;
        ASSERT_NE(text, nullptr);
        RichTextDisplay::Block* linkBlock = nullptr;
        for (int i = 0; i < text->getNumBlocks(); ++i)
            if (text->getBlock(i)->link.isNotEmpty())
            {
                EXPECT_EQ(linkBlock, nullptr) << "one address only";
                linkBlock = text->getBlock(i);
            }
        ASSERT_NE(linkBlock, nullptr);
        EXPECT_EQ(linkBlock->link, noeFileAddress(manual));
        EXPECT_EQ(juce::URL(linkBlock->link).getLocalFile(), manual); // the address names the manual
        if (withOpener)
            saveForViewing(snapshot(*about), "about_dialog_with_manual");

        juce::Component::SafePointer<NOEAlertWindow> aboutAlive(about);
        CapturedOutput output;
        linkBlock->mouseDown(mouseEvent(*linkBlock, { 5, 5 }));
        linkBlock->mouseUp(mouseEvent(*linkBlock, { 5, 5 }));
        dispatchPending();
        const juce::String opened = withOpener ? paths.waitForOpened() : juce::String();
        EXPECT_EQ(output.finish(), "");
        EXPECT_EQ(aboutAlive, nullptr); // the about dialog is closed
        auto* shown = modalAlert();
        if (withOpener)
        {
            EXPECT_EQ(opened, manual.getFullPathName());
            EXPECT_EQ(shown, nullptr);
            EXPECT_TRUE(host.editor.isEnabled());
            EXPECT_FALSE(host.overlay.isShown());
        }
        else
        {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->getName(), "Unable to open the manual");
            auto* field = manualPathField(*shown);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->getText(), manual.getFullPathName());
            EXPECT_FALSE(host.editor.isEnabled()); // above the overlay, as the command's alert
            EXPECT_TRUE(host.overlay.isShown());
            juce::SystemClipboard::copyTextToClipboard("before");
            shown->exitModalState(2); // "Copy Path"
            dispatchPending();
            EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), manual.getFullPathName());
            EXPECT_TRUE(host.editor.isEnabled());
            EXPECT_FALSE(host.overlay.isShown());
        }
        EXPECT_TRUE(host.messages.empty());
    }
}

struct Watched : juce::Component
{
    explicit Watched(int& d) : deleted(d) {}
    ~Watched() override { ++deleted; }
    int& deleted;
};

TEST(EditorModal, AlertAboveTheOverlayRunsItsCallbackAndCleansUp)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ShownHost host;

    int deleted = 0, result = -1;
    bool enabledInCallback = true, overlayInCallback = false;
    auto* window = new NOEAlertWindow("Question", "Really?", &host.editor);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addCustomComponent(new Watched(deleted));
    window->addChildItem(new Watched(deleted));
    noeShowModalAboveOverlay(host.overlay, window,
                             [&](NOEAlertWindow& w, int r)
                             {
                                 result = r;
                                 enabledInCallback = host.editor.isEnabled();
                                 overlayInCallback = host.overlay.isShown();
                                 EXPECT_EQ(w.getName(), "Question");
                             });
    EXPECT_FALSE(host.editor.isEnabled());
    EXPECT_TRUE(host.overlay.isShown());
    EXPECT_TRUE(window->isCurrentlyModal());
    // A click on the blocked editor dismisses it with 0.
    window->inputAttemptWhenModal();
    dispatchPending();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(enabledInCallback);
    EXPECT_TRUE(overlayInCallback);
    EXPECT_FALSE(host.overlay.isShown());
    EXPECT_TRUE(host.editor.isEnabled());
    EXPECT_EQ(deleted, 2);

    // The plain message form appears on a later turn of the message loop.
    noeShowModalAboveOverlay(host.overlay, "Import failed", "Unable to read the file.");
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    dispatchPending();
    ASSERT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    auto* shown = dynamic_cast<NOEAlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getName(), "Import failed");
    EXPECT_EQ(shown->getNumButtons(), 1);
    EXPECT_FALSE(host.editor.isEnabled());
    shown->exitModalState(1);
    dispatchPending();
    EXPECT_TRUE(host.editor.isEnabled());
    EXPECT_FALSE(host.overlay.isShown());
}

// A knob's value bubble must not outlive the hover: a modal dialog disables
// the whole editor, and the pointer may leave while the dialog is up.
TEST(EditorModal, KnobBubbleGoesWhenTheEditorIsDimmed)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    enum class Way { pointerLeaves, knobDisabled, dialogThenPointerLeaves };
    for (Way way : { Way::pointerLeaves, Way::knobDisabled, Way::dialogThenPointerLeaves })
    {
        SCOPED_TRACE((int) way);
        ShownHost host;
        FakeEditor fake;
        const metapatch_param_coords_t volume{ METAPATCH_SECTION_GENERAL, 0, 0 };
        NOEParamKnob knob(fake, volume, *metapatch_param(fake.patch, volume));
        knob.setBounds(100, 80, 40, 40);
        host.editor.addAndMakeVisible(knob);
        knob.setValue(32, 0);

        knob.mouseEnter(mouseEvent(knob, { 20, 20 }));
        ASSERT_TRUE(knob.bubbleTimer.isTimerRunning());
        knob.bubbleTimer.callback();
        ASSERT_TRUE(knob.bubble.isVisible());
        ASSERT_EQ(&host.editor, knob.bubble.getParentComponent());

        switch (way)
        {
        case Way::pointerLeaves: knob.mouseExit(mouseEvent(knob, { 60, 20 })); break;
        case Way::knobDisabled: knob.setEnabled(false); break;
        case Way::dialogThenPointerLeaves:
        {
            auto* dialog = new NOEAlertWindow("Rename Patch", {}, &host.editor);
            dialog->addButton("Cancel", 0);
            noeShowModalAboveOverlay(host.overlay, dialog, {});
            EXPECT_FALSE(knob.bubble.isVisible()); // the editor is dimmed
            knob.mouseExit(mouseEvent(knob, { 60, 20 }));
            dialog->exitModalState(0);
            dispatchPending();
            EXPECT_TRUE(host.editor.isEnabled());
            break;
        }
        }
        EXPECT_FALSE(knob.bubble.isVisible());
        EXPECT_EQ(nullptr, knob.bubble.getParentComponent());
        EXPECT_FALSE(knob.bubbleTimer.isTimerRunning());
    }
}

TEST(EditorModal, AboutDialogCopiesDiagnostics)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ShownHost host;
    juce::PropertySet settings;
    settings.setValue("Appearance", 1);
    juce::SystemClipboard::copyTextToClipboard("before");

    noeShowAboutDialog(host, settings);
    auto* about = dynamic_cast<NOEAlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
    ASSERT_NE(about, nullptr);
    ASSERT_EQ(about->getNumButtons(), 2);
    bool copyButton = false;
    for (auto* child : about->getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(child))
            copyButton |= b->getButtonText() == "Copy Diagnostics Info";
    EXPECT_TRUE(copyButton);
    RichTextDisplay* text = nullptr;
    for (auto* child : about->getChildren())
        if (auto* t = dynamic_cast<RichTextDisplay*>(child))
            text = t;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getWidth(), 400);
    EXPECT_GT(text->getNumBlocks(), 2);
    saveForViewing(snapshot(*about), "about_dialog");

    about->exitModalState(1); // OK leaves the clipboard alone
    dispatchPending();
    if (juce::SystemClipboard::getTextFromClipboard() != "before")
        GTEST_SKIP() << "no clipboard";
    noeShowAboutDialog(host, settings);
    about = dynamic_cast<NOEAlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
    ASSERT_NE(about, nullptr);
    about->exitModalState(2);
    dispatchPending();
    const juce::String copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE(copied.startsWith("Norva V 1.2.2 diagnostics\n---\n\n<?xml"));
    EXPECT_TRUE(copied.contains("name=\"Appearance\" val=\"1\""));
}
} // namespace

namespace
{
using namespace editor_test;

NOEAlertWindow* topAlert()
{
    auto* mcm = juce::ModalComponentManager::getInstance();
    return mcm->getNumModalComponents() > 0 ? dynamic_cast<NOEAlertWindow*>(mcm->getModalComponent(0)) : nullptr;
}

TEST(EditorModal, RenameAndTempoDialogs)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ShownHost host;
    host.processor->loadPatch(4);

    noeShowRenameDialog(host);
    auto* rename = topAlert();
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->getName(), "Rename Patch #5");
    auto* name = rename->getTextEditor("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), host.processor->getCurrentPatchName());
    EXPECT_EQ(name->getHeight(), 24);
    EXPECT_TRUE(name->isEnabled()); // the dialog is no child of the disabled editor
    // What typing passes through the field's filter.
    ASSERT_NE(name->getInputFilter(), nullptr);
    name->setText({});
    EXPECT_EQ(name->getInputFilter()->filterNewText(*name, "Lead<~>^ 1234567890123456789"), "Lead 12345678901");
    name->setText("Lead 12345678901");
    const uint64_t undo = host.undoCount();
    rename->exitModalState(1);
    dispatchPending();
    EXPECT_EQ(host.processor->getCurrentPatchName(), "Lead 12345678901");
    EXPECT_EQ(host.undoCount(), undo + 1);

    host.doc().internalClockTempo = 120;
    noeShowTempoDialog(host);
    auto* tempo = topAlert();
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->getName(), "Internal Tempo");
    auto* bpm = tempo->getTextEditor("bpm");
    ASSERT_NE(bpm, nullptr);
    EXPECT_EQ(bpm->getText(), "120");
    ASSERT_NE(bpm->getInputFilter(), nullptr);
    // Typed a key at a time, what does not fit is left out; pasted whole, it
    // is refused whole with the field's alert, and the field keeps its text.
    bpm->selectAll(); // typed over (setText would come back at the next message turn)
    for (const auto ch : juce::String("x3a45-6"))
        bpm->insertTextAtCaret(juce::String::charToString(ch));
    EXPECT_EQ(bpm->getText(), "345");
    bpm->selectAll();
    bpm->insertTextAtCaret("x3a45-6");
    dispatchPending();
    EXPECT_EQ(bpm->getText(), "345");
    auto* refusal = topAlert();
    ASSERT_NE(refusal, nullptr);
    ASSERT_NE(refusal, tempo);
    EXPECT_EQ(refusal->getName(), "Invalid Tempo");
    refusal->exitModalState(1);
    dispatchPending();
    ASSERT_EQ(topAlert(), tempo);
    bpm->setText("3");
    tempo->exitModalState(1);
    dispatchPending();
    EXPECT_EQ(host.doc().internalClockTempo, 5);

    // Escape (result 0) changes nothing.
    noeShowTempoDialog(host);
    ASSERT_NE(topAlert(), nullptr);
    topAlert()->getTextEditor("bpm")->setText("200");
    const uint64_t before = host.undoCount();
    topAlert()->exitModalState(0);
    dispatchPending();
    EXPECT_EQ(host.doc().internalClockTempo, 5);
    EXPECT_EQ(host.undoCount(), before);
}

TEST(EditorModal, ViewSettingsAndCloseTakeNoSnapshot)
{
    FakeCommandHost host;
    const uint64_t undo = host.undoCount();
    noeSetAdvancedView(*host.processor, true);
    EXPECT_EQ(host.doc().inAdvancedView, 1);
    noeSetAdvancedView(*host.processor, false);
    EXPECT_EQ(host.doc().inAdvancedView, 0);
    EXPECT_EQ(host.undoCount(), undo);

    juce::PropertySet settings;
    EXPECT_TRUE(noeToggleSetting(settings, "UseSoftwareRenderer"));
    EXPECT_FALSE(noeToggleSetting(settings, "UseSoftwareRenderer"));
    EXPECT_FALSE(settings.getBoolValue("UseSoftwareRenderer", true));

    EXPECT_FALSE(noeCloseWindow(host.editor));
    struct Window : juce::DocumentWindow
    {
        Window() : juce::DocumentWindow("w", juce::Colours::black, 0, false) {}
        void closeButtonPressed() override { ++closed; }
        int closed = 0;
    } window;
    window.setContentNonOwned(&host.editor, false);
    EXPECT_TRUE(noeCloseWindow(host.editor));
    EXPECT_EQ(window.closed, 1);
    window.clearContentComponent();
}
} // namespace

namespace
{
// The chooser on screen with that title (JUCE's own dialog: no desktop
// chooser is installed under Xvfb), or null.
juce::FileChooserDialogBox* chooserOnScreen(const juce::String& title)
{
    auto* mcm = juce::ModalComponentManager::getInstance();
    auto* box = mcm->getNumModalComponents() > 0 ? dynamic_cast<juce::FileChooserDialogBox*>(mcm->getModalComponent(0))
                                                 : nullptr;
    return box != nullptr && box->getName() == title ? box : nullptr;
}

// Picks `name` in the chooser on screen and closes it with `result`.
bool answerChooser(const juce::String& title, const juce::File& folder, const juce::String& name, int result)
{
    auto* box = chooserOnScreen(title);
    if (box == nullptr)
        return false;
    auto* browser = findDescendant<juce::FileBrowserComponent>(*box);
    if (browser == nullptr)
        return false;
    browser->setRoot(folder);
    // The file name field, as typed (a selection in the list would overwrite it).
    for (auto* child : browser->getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
        {
            EXPECT_FALSE(field->isReadOnly()); // usable while the editor is disabled
            field->setText(name, false);
        }
    box->exitModalState(result);
    dispatchPending();
    return true;
}

// A shown host whose current patch has the given name, and an empty folder
// for the choosers (removed at the end, after the choosers are deleted).
struct ChooserScene
{
    explicit ChooserScene(const char* patchName)
    {
        folder.createDirectory();
        noeWritePatchName(host.doc().currentPatch, patchName);
        host.processor->replacePatch(host.doc().currentPatch);
    }
    ~ChooserScene()
    {
        dispatchPending();
        folder.deleteRecursively();
    }
    ShownHost host;
    const juce::File folder = makeTemporaryFolder("norva-chooser");
};

TEST(EditorModal, ChoosersExportAndImportAboveTheOverlay)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ChooserScene scene("Chosen");
    auto& host = scene.host;
    const juce::File& folder = scene.folder;

    noeExportPatchWithChooser(host);
    EXPECT_FALSE(host.editor.isEnabled());
    EXPECT_TRUE(host.overlay.isShown());
    ASSERT_TRUE(answerChooser("Export patch", folder, "out.norvaoxe-patch", 1));
    EXPECT_TRUE(host.editor.isEnabled());
    EXPECT_FALSE(host.overlay.isShown());
    ASSERT_TRUE(folder.getChildFile("out.norvaoxe-patch").existsAsFile());

    noeExportBankWithChooser(host);
    ASSERT_TRUE(answerChooser("Export bank", folder, "all.norvaoxe-bank", 1));
    EXPECT_TRUE(folder.getChildFile("all.norvaoxe-bank").existsAsFile());

    noeResetPatch(host);
    const uint64_t undo = host.undoCount();
    noeImportPatchWithChooser(host);
    ASSERT_TRUE(answerChooser("Import patch", folder, "out.norvaoxe-patch", 0)); // cancelled
    EXPECT_EQ(host.undoCount(), undo);
    noeImportPatchWithChooser(host);
    ASSERT_TRUE(answerChooser("Import patch", folder, "out.norvaoxe-patch", 1));
    EXPECT_EQ(host.processor->getCurrentPatchName(), "Chosen");
    EXPECT_EQ(host.undoCount(), undo + 1);

    noeImportBankWithChooser(host);
    ASSERT_TRUE(answerChooser("Import bank", folder, "all.norvaoxe-bank", 1));
    EXPECT_EQ(host.undoCount(), undo + 2);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.editor.isEnabled());
}

// The chooser on screen: its folder and the name in its file name field.
juce::String chooserProposal(const juce::String& title, juce::File& root)
{
    auto* box = chooserOnScreen(title);
    auto* browser = box != nullptr ? findDescendant<juce::FileBrowserComponent>(*box) : nullptr;
    if (browser == nullptr)
        return "(no chooser)";
    root = browser->getRoot();
    for (auto* child : browser->getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
            return field->getText();
    return {};
}

// Closes the alert on screen with `result`; its title, or empty.
juce::String answerAlert(int result)
{
    auto* mcm = juce::ModalComponentManager::getInstance();
    auto* alert = mcm->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*>(mcm->getModalComponent(0))
                                                   : nullptr;
    if (alert == nullptr)
        return {};
    const juce::String title = alert->getName();
    alert->exitModalState(result);
    dispatchPending();
    return title;
}

TEST(EditorModal, ExportsProposeANameAddTheExtensionAndStartInTheLastFolder)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ChooserScene scene("Round Sub");
    auto& host = scene.host;
    const juce::File& folder = scene.folder;

    juce::File root;
    noeExportPatchWithChooser(host);
    EXPECT_EQ(chooserProposal("Export patch", root), "Round Sub.norvaoxe-patch");
    ASSERT_TRUE(answerChooser("Export patch", folder, "Round Sub", 1));
    EXPECT_TRUE(folder.getChildFile("Round Sub.norvaoxe-patch").existsAsFile());

    // The next chooser starts where the last one ended; the bank too has a name.
    noeExportBankWithChooser(host);
    const juce::String bankProposal = chooserProposal("Export bank", root);
    EXPECT_TRUE(bankProposal.startsWith("NorvaVBank-20") && bankProposal.endsWith(".norvaoxe-bank")
                && bankProposal.length() == juce::String("NorvaVBank-2026-03-07-09h05.norvaoxe-bank").length())
        << bankProposal;
    EXPECT_EQ(root, folder);
    ASSERT_TRUE(answerChooser("Export bank", folder, "mybank", 1));
    const juce::File bank = folder.getChildFile("mybank.norvaoxe-bank");
    ASSERT_TRUE(bank.existsAsFile());
    EXPECT_FALSE(folder.getChildFile("mybank").exists());
    const juce::int64 size = bank.getSize();

    // "mybank" again: the chooser saw no file of that name, so the export asks.
    ASSERT_TRUE(bank.replaceWithText("kept"));
    noeExportBankWithChooser(host);
    ASSERT_TRUE(answerChooser("Export bank", folder, "mybank", 1));
    EXPECT_EQ(answerAlert(0), "File already exists");
    EXPECT_EQ(bank.loadFileAsString(), "kept");
    // Cancel went back to the chooser, on the name as typed.
    EXPECT_EQ(chooserProposal("Export bank", root), "mybank");
    ASSERT_TRUE(answerChooser("Export bank", folder, "mybank", 1));
    EXPECT_EQ(answerAlert(1), "File already exists");
    EXPECT_EQ(bank.getSize(), size);

    noeImportBankWithChooser(host);
    chooserProposal("Import bank", root);
    EXPECT_EQ(root, folder);
    ASSERT_TRUE(answerChooser("Import bank", folder, "mybank.norvaoxe-bank", 1));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.editor.isEnabled());
}

// "File already exists", answered Cancel, goes back to the chooser with the
// name kept: JUCE's own question (the name of an existing file typed whole)
// and the export's (the extension it adds lands on one).
TEST(EditorModal, CancelOverwriteGoesBackToTheChooser)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    for (const char* typed : { "Bells.norvaoxe-patch", "Bells" })
    {
        SCOPED_TRACE(typed);
        ChooserScene scene("Round Sub");
        auto& host = scene.host;
        const juce::File& folder = scene.folder;
        const juce::File existing = folder.getChildFile("Bells.norvaoxe-patch");
        ASSERT_TRUE(existing.replaceWithText("kept"));

        noeExportPatchWithChooser(host);
        auto* mcm = juce::ModalComponentManager::getInstance();
        auto* box = dynamic_cast<juce::FileChooserDialogBox*>(mcm->getModalComponent(0));
        ASSERT_NE(nullptr, box);
        auto* browser = findDescendant<juce::FileBrowserComponent>(*box);
        ASSERT_NE(nullptr, browser);
        browser->setRoot(folder);
        for (auto* child : browser->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child))
                field->setText(typed, false);
        // The chooser's own Save button, as the user presses it.
        juce::TextButton* save = nullptr;
        std::function<void(juce::Component&)> find = [&](juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* b = dynamic_cast<juce::TextButton*>(child); b != nullptr && b->getButtonText() == "Save")
                    save = b;
                find(*child);
            }
        };
        find(*box);
        ASSERT_NE(nullptr, save);
        save->triggerClick();
        dispatchPending();

        EXPECT_EQ(answerAlert(0), "File already exists");
        dispatchPending();
        juce::File root;
        EXPECT_EQ(chooserProposal("Export patch", root), typed);
        EXPECT_EQ(root, folder);
        EXPECT_FALSE(host.editor.isEnabled()); // the chooser is up again
        EXPECT_TRUE(host.overlay.isShown());
        EXPECT_EQ(existing.loadFileAsString(), "kept");

        ASSERT_TRUE(answerChooser("Export patch", folder, typed, 0)); // now the chooser is cancelled
        EXPECT_EQ(0, mcm->getNumModalComponents());
        EXPECT_TRUE(host.editor.isEnabled());
        EXPECT_FALSE(host.overlay.isShown());
        EXPECT_EQ(existing.loadFileAsString(), "kept");
        EXPECT_EQ(1, folder.getNumberOfChildFiles(juce::File::findFiles));
    }
}

// The chooser on screen with its browser in `folder`; its name field.
juce::TextEditor* chooserFieldIn(const juce::String& title, const juce::File& folder)
{
    auto* box = chooserOnScreen(title);
    auto* browser = box != nullptr ? findDescendant<juce::FileBrowserComponent>(*box) : nullptr;
    if (browser == nullptr)
        return nullptr;
    browser->setRoot(folder);
    return noeChooserNameField(*box);
}

// Every save chooser opens with its name field focused and the name
// selected: what is typed replaces it and Return saves under it (the bank,
// the patch, and the chooser the overwrite question's Cancel opens again).
TEST(EditorModal, SaveChoosersTakeTheTypedNameAtOnce)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ChooserScene scene("Pluck Bass");
    auto& host = scene.host;
    const juce::File& folder = scene.folder;
    const juce::File taken = folder.getChildFile("taken.norvaoxe-bank");
    ASSERT_TRUE(taken.replaceWithText("kept"));
    host.editor.grabKeyboardFocus();

    struct Case
    {
        const char* title;
        std::function<void()> open; // null: the chooser already on screen
        const char* shown; // the name field's text; empty: the bank's dated name
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        { "Export bank", [&] { noeExportBankWithChooser(host); }, "", "mybank", "mybank.norvaoxe-bank" },
        { "Export patch", [&] { noeExportPatchWithChooser(host); }, "Pluck Bass.norvaoxe-patch", "zzz",
          "zzz.norvaoxe-patch" },
        { "Export bank", [&] { noeExportBankWithChooser(host); }, "", "taken", nullptr },
        { "Export bank", nullptr, "taken", "other", "other.norvaoxe-bank" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.title) + ", " + c.typed);
        if (c.open)
            c.open();
        dispatchPending();
        auto* field = chooserFieldIn(c.title, folder);
        ASSERT_NE(nullptr, field);
        if (*c.shown != 0)
            EXPECT_EQ(field->getText(), c.shown);
        else
            EXPECT_TRUE(field->getText().startsWith("NorvaVBank-")) << field->getText();
        // Focus comes when the display gets to it (later on a busy machine).
        ASSERT_TRUE(pumpUntil([field] { return field->hasKeyboardFocus(false); }));
        EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, field->getTotalNumChars()));
        typeAtEditorWindow(host.editor, c.typed);
        if (c.written == nullptr)
        {
            // "taken" lands on a file: the question, answered Cancel.
            EXPECT_EQ(answerAlert(0), "File already exists");
            dispatchPending();
            continue;
        }
        EXPECT_TRUE(folder.getChildFile(c.written).existsAsFile());
        EXPECT_TRUE(host.editor.isEnabled());
    }
    EXPECT_EQ(taken.loadFileAsString(), "kept");
    // Nothing else written: the three names typed and the file that was there.
    EXPECT_EQ(4, folder.getNumberOfChildFiles(juce::File::findFiles));
    EXPECT_TRUE(host.messages.empty());
}
TEST(EditorFocus, HolderOfTheFocus)
{
    using H = NOEFocusHolder;
    const std::vector<uint64_t> ours { 0x400001, 0x600001 };
    const std::vector<uint64_t> frames { 0x200010 }; // around 0x600001
    struct Case
    {
        std::vector<uint64_t> focusAndAncestors;
        H holder;
    };
    const Case cases[] = {
        { { 0x200010 }, H::thisProgram },            // the frame around ours
        { { 0x200020 }, H::anotherProgram },         // another frame
        { {}, H::nobody },                           // none, the root, or no window under the pointer
        { { 0x400001 }, H::thisProgram },            // a top-level window of ours
        { { 0x400007, 0x400001 }, H::thisProgram },  // a window inside one (an embedded renderer)
        { { 0x600001, 0x200010 }, H::thisProgram },  // ours inside a window manager's frame
        { { 0x800001 }, H::anotherProgram },         // another client's window
        { { 0x800002, 0x200020 }, H::anotherProgram }, // in its frame
    };
    for (const auto& c : cases)
        EXPECT_EQ(noeFocusHolderOf(c.focusAndAncestors, ours, frames), c.holder);
}

// With an entry dialog open, another program's window takes the keyboard
// focus: the dialog's keeper stands back while it holds it (20 ticks of its
// timer), and gives the field the focus again once it has gone.
TEST(EditorFocus, EntryDialogsLeaveTheFocusToAnotherProgram)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ShownHost host;
    struct Case
    {
        const char* field;
        std::function<void()> open;
    };
    const Case cases[] = {
        { "bpm", [&] { noeShowTempoDialog(host); } },
        { "name", [&] { noeShowRenameDialog(host); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        c.open();
        auto* dialog = topAlert();
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->getTextEditor(c.field);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(pumpUntil([&] {
            return field->hasKeyboardFocus(false) && dialog->getPeer() != nullptr && dialog->getPeer()->isFocused();
        }));
        EXPECT_EQ(noeDisplayFocusHolder(), NOEFocusHolder::thisProgram);

        ASSERT_TRUE(foreignWindowTakesFocus());
        const int base = noeFocusKeeperTicksAway();
        EXPECT_TRUE(pumpUntil([&] { return noeFocusKeeperTicksAway() >= base + 20; }, 120.0));
        EXPECT_TRUE(foreignWindowHoldsFocus());
        EXPECT_EQ(noeDisplayFocusHolder(), NOEFocusHolder::anotherProgram);

        foreignWindowCloses();
        EXPECT_TRUE(pumpUntil([&] {
            return field->hasKeyboardFocus(false) && dialog->getPeer() != nullptr && dialog->getPeer()->isFocused();
        }));
        EXPECT_EQ(noeDisplayFocusHolder(), NOEFocusHolder::thisProgram);
        dialog->exitModalState(0);
        dispatchPending();
    }
    EXPECT_TRUE(pumpUntil([] { return noeFocusKeepersAlive() == 0; })); // each goes with its dialog
}
} // namespace
