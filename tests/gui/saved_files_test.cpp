// Damaged saved files: the standalone settings file holding the saved state
// and the editor's settings file are moved aside unchanged, the program runs
// on, the alert names the kept file, and later saves never touch it; saves
// replace the old file only once the new one is complete.
#include "editor_commands_test_support.h"
#include "editor_window_test_support.h"
#include "rerun_as_nobody_support.h"
#include "savedfiles/saved_files_support.h"

#include "processor/NorvaProcessor.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEEditorCommands.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEEditorViews.h"
#include "ui/editor/NOEPatchFiles.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace saved_files_test;

namespace
{

// A settings file as the application writes it, with a user's document.
juce::MemoryBlock writeGoodFile(const juce::File& folder)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(folder));
    auto p = std::make_unique<NorvaProcessor>();
    p->document.internalClockTempo = 123;
    p->document.tunings[2].note[60] = 61;
    std::memcpy(p->document.bank[7].name(), "Mine", 5);
    auto* settings = properties.getUserSettings();
    settings->setValue(stateKey, stateOf(*p));
    settings->setValue("shouldMuteInput", true);
    auto setup = std::make_unique<juce::XmlElement>("DEVICESETUP");
    setup->setAttribute("deviceType", "ALSA");
    settings->setValue("audioSetup", setup.get());
    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    return contentOf(settings->getFile());
}

// An editor (stand-in views, software rendering) whose settings file is in `folder`.
std::unique_ptr<NorvaProcessorEditor> editorWithSettingsIn(NorvaProcessor& processor, const juce::File& folder)
{
    NOEEditorViews::useStandIns = true;
    editor_test::useSettingsFolder(processor, folder);
    NorvaProcessorEditor::Options options;
    options.standalone = false;
    options.softwareRendererOnly = true;
    return std::make_unique<NorvaProcessorEditor>(processor, options);
}

struct DamageCase
{
    const char* name;
    std::function<void(const juce::File& file, const juce::MemoryBlock& good)> damage;
    bool partial; // the restore kept part of the state
};

void truncated(const juce::File& f, const juce::MemoryBlock& good, size_t size)
{
    writeBytes(f, good.getData(), size);
}

const DamageCase damageCases[] = {
    { "cut at 3000 bytes", [](auto& f, auto& g) { truncated(f, g, 3000); }, false },
    { "cut in the middle", [](auto& f, auto& g) { truncated(f, g, g.getSize() / 2); }, false },
    { "cut before the closing tag", [](auto& f, auto& g) { truncated(f, g, g.getSize() - 20); }, false },
    { "20 characters changed at the start of the state value",
      [](auto& f, auto& g) {
          auto m = g;
          const auto r = stateValueIn(g);
          for (int i = 0; i < 20; ++i)
              m[(size_t) (r.getStart() + 4 + i)] = 'Q';
          writeBytes(f, m.getData(), m.getSize());
      },
      false },
    { "20 characters changed inside the state value",
      [](auto& f, auto& g) {
          auto m = g;
          const auto r = stateValueIn(g);
          for (int i = 0; i < 20; ++i)
          {
              auto& c = m[(size_t) (r.getStart() + r.getLength() / 2 + i)];
              c = c == 'x' ? 'y' : 'x';
          }
          writeBytes(f, m.getData(), m.getSize());
      },
      false },
    { "random bytes",
      [](auto& f, auto&) {
          juce::Random random(4011);
          juce::MemoryBlock m(5000);
          random.fillBitsRandomly(m.getData(), m.getSize());
          writeBytes(f, m.getData(), m.getSize());
      },
      false },
    { "empty file", [](auto& f, auto&) { writeBytes(f, "", 0); }, false },
    { "XML with another root",
      [](auto& f, auto&) {
          const char text[] = "<?xml version=\"1.0\"?>\n<SETTINGS><VALUE name=\"windowX\" val=\"1\"/></SETTINGS>\n";
          writeBytes(f, text, sizeof text - 1);
      },
      false },
    { "text JUCE's reader would loop on",
      [](auto& f, auto&) {
          const char text[] = "<?xml version=\"1.0\"?><PROPERTIES><!-- x -->text</PROPERTIES>";
          writeBytes(f, text, sizeof text - 1);
      },
      false },
    { "a folder in place of the file",
      [](auto& f, auto&) {
          f.deleteFile();
          ASSERT_TRUE(f.createDirectory());
          ASSERT_TRUE(f.getChildFile("inside").replaceWithText("kept too"));
      },
      false },
    { "a state with another root",
      [](auto& f, auto& g) {
          const auto m = withState(g, wrapState("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bank/>"));
          writeBytes(f, m.getData(), m.getSize());
      },
      false },
    { "a state whose bank patch fails its check",
      [](auto& f, auto& g) {
          juce::MemoryBlock state;
          state.fromBase64Encoding(juce::String::fromUTF8((const char*) g.getData() + stateValueIn(g).getStart(),
                                                          stateValueIn(g).getLength()));
          auto xml = juce::String::fromUTF8((const char*) state.getData() + 8, (int) state.getSize() - 9);
          // The first bank patch's record loses its tail.
          const int patch = xml.indexOf("<Patch ");
          const int text = xml.indexOf(patch, ">") + 1;
          xml = xml.substring(0, text) + xml.substring(text + 40);
          const auto m = withState(g, wrapState(xml));
          writeBytes(f, m.getData(), m.getSize());
      },
      true },
};
} // namespace

TEST(SavedFiles, DamagedStateFileIsKeptAsItWasAndReported)
{
    auto factory = std::make_unique<synth_document_t>();
    juce::MemoryBlock good;
    {
        TempFolder temp;
        // As an earlier version wrote it: with no check sum, the damage in the
        // state's value is left to the restore's own report to find.
        good = withoutCheckSum(writeGoodFile(temp.getFile()));
        auto fresh = std::make_unique<NorvaProcessor>();
        std::memcpy(factory.get(), &fresh->document, sizeof *factory);
    }
    for (const auto& c : damageCases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto folder = temp.getFile();
        const auto file = appOptions(folder).getDefaultFile();
        c.damage(file, good);
        const auto damaged = contentOf(file);

        auto processor = std::make_unique<NorvaProcessor>();
        Start start(folder, *processor);
        const auto kept = keptFiles(folder, file.getFileName());
        ASSERT_EQ(1, kept.size());
        EXPECT_TRUE(sameBytes(contentOf(kept[0]), damaged));
        ASSERT_EQ(1, start.notices.size());
        EXPECT_TRUE(start.notices[0].contains(kept[0].getFullPathName())) << start.notices[0];
        if (c.partial)
        {
            EXPECT_TRUE(start.notices[0].startsWith("Part of the saved state")) << start.notices[0];
            EXPECT_TRUE(start.notices[0].contains("(1 bank patch)")) << start.notices[0];
            EXPECT_EQ(123, start.processor->document.internalClockTempo);
        }
        else
        {
            // A folder is said to be one, with what to do, never a damaged file.
            if (kept[0].isDirectory())
            {
                EXPECT_TRUE(start.notices[0].startsWith("A folder stood where the settings file belongs:\n"
                                                        + file.getFullPathName()))
                    << start.notices[0];
                EXPECT_TRUE(start.notices[0].contains("Look through it, and remove it")) << start.notices[0];
                EXPECT_FALSE(start.notices[0].containsIgnoreCase("damaged") || start.notices[0].contains("file is kept"))
                    << start.notices[0];
                for (const auto& earlier : NOESavedFiles::untold()) // the earlier cases' files
                    if (earlier != kept[0])
                        NOESavedFiles::told(earlier.getFullPathName());
                const auto alert = NOESavedFiles::savedFilesAlert(start.notices);
                EXPECT_EQ(alert.title, juce::String(NOESavedFiles::folderKeptTitle));
                NOESavedFiles::told(alert.text);
            }
            else
                EXPECT_TRUE(start.notices[0].startsWith("The saved state could not be read")) << start.notices[0];
            EXPECT_TRUE(sameDocument(*factory, processor->document));
        }

        start.quit();
        EXPECT_TRUE(sameBytes(contentOf(kept[0]), damaged));
        // The next start (the same processor, back at the factory document)
        // reads the saved document and keeps nothing more aside.
        auto quitWith = std::make_unique<synth_document_t>(processor->document);
        std::memcpy(&processor->document, factory.get(), sizeof *factory);
        Start next(folder, *processor);
        EXPECT_TRUE(next.notices.isEmpty()) << next.notices.joinIntoString("|");
        ASSERT_TRUE(processor->lastRestoreReport.has_value());
        EXPECT_TRUE(processor->lastRestoreReport->complete());
        EXPECT_TRUE(sameDocument(*quitWith, processor->document));
        EXPECT_EQ(1, keptFiles(folder, file.getFileName()).size());
        EXPECT_TRUE(sameBytes(contentOf(kept[0]), damaged));
    }
}

// Once a partial restore has set the file aside, what was restored is the
// file at once: a crash (no later save) before any edit or quit still leaves
// the next start the restored document, not the factory bank.
TEST(SavedFiles, APartlyRestoredStateIsWrittenAtOnce)
{
    juce::MemoryBlock good;
    {
        TempFolder temp;
        good = withoutCheckSum(writeGoodFile(temp.getFile()));
    }
    const auto& partial = damageCases[std::size(damageCases) - 1];
    ASSERT_TRUE(partial.partial);
    TempFolder temp;
    const auto folder = temp.getFile();
    const auto file = appOptions(folder).getDefaultFile();
    partial.damage(file, good);
    auto processor = std::make_unique<NorvaProcessor>();
    auto restored = std::make_unique<synth_document_t>();
    {
        Start start(folder, *processor);
        ASSERT_EQ(1, start.notices.size());
        ASSERT_TRUE(start.notices[0].startsWith("Part of the saved state")) << start.notices[0];
        std::memcpy(restored.get(), &processor->document, sizeof *restored);
        // Killed here: nothing more is saved.
        start.settings->setNeedsToBeSaved(false);
    }
    ASSERT_TRUE(file.existsAsFile()) << "nothing was written in place of the file set aside";
    auto next = std::make_unique<NorvaProcessor>();
    Start again(folder, *next);
    EXPECT_TRUE(again.notices.isEmpty()) << again.notices.joinIntoString("|");
    EXPECT_EQ(123, next->document.internalClockTempo);
    EXPECT_TRUE(sameDocument(*restored, next->document));
}

// Every file set aside is named before the program ends: a hidden marker
// beside it, made before the move, goes only when an alert names it; a run
// after a crash finds what the last one never named, once.
TEST(SavedFiles, AFileSetAsideStaysUntoldUntilAnAlertNamesIt)
{
    TempFolder temp;
    const auto folder = temp.getFile();
    const auto file = folder.getChildFile("Norva V.settings");
    ASSERT_TRUE(file.replaceWithText("damaged"));
    const auto kept = NOESavedFiles::setAside(file);
    ASSERT_TRUE(kept.existsAsFile());
    const auto marker = folder.getChildFile("." + kept.getFileName() + ".untold");
    EXPECT_TRUE(marker.existsAsFile());
    EXPECT_TRUE(NOESavedFiles::untold().contains(kept));
    EXPECT_TRUE(NOESavedFiles::untoldByEarlierStart(file).isEmpty()) << "this run's own file counted as an earlier run's";
    NOESavedFiles::told("an alert about something else");
    EXPECT_TRUE(NOESavedFiles::untold().contains(kept));
    {
        NOEAlertWindow alert(NOESavedFiles::alertTitle, NOESavedFiles::stateUnreadable(file, kept), nullptr);
    }
    EXPECT_FALSE(NOESavedFiles::untold().contains(kept));
    EXPECT_FALSE(marker.exists());

    // What a run killed before its alert leaves: the kept file and its marker.
    const auto earlier = folder.getChildFile("Norva V.settings.unreadable-2026-12-14-235959");
    ASSERT_TRUE(earlier.replaceWithText("damaged before"));
    ASSERT_TRUE(folder.getChildFile("." + earlier.getFileName() + ".untold").replaceWithText(""));
    // A marker whose move never happened (killed between the two) is dropped.
    const auto never = folder.getChildFile(".Norva V.settings.unreadable-2026-12-14-235958.untold");
    ASSERT_TRUE(never.replaceWithText(""));
    const auto found = NOESavedFiles::untoldByEarlierStart(file);
    ASSERT_EQ(1, found.size());
    EXPECT_EQ(found[0], earlier);
    EXPECT_FALSE(never.exists());
    EXPECT_TRUE(NOESavedFiles::untoldByEarlierStart(file).isEmpty()) << "found twice";
    const auto sentence = NOESavedFiles::setAsideByEarlierStart(earlier);
    EXPECT_TRUE(sentence.contains(earlier.getFullPathName()));
    // Ended by a signal: the one line names it, and it is told.
    const auto line = NOESavedFiles::untoldLine(NOESavedFiles::untold());
    EXPECT_TRUE(line.contains(earlier.getFullPathName())) << line;
    EXPECT_FALSE(line.containsChar('\n'));
    EXPECT_TRUE(NOESavedFiles::untold().isEmpty());
    EXPECT_FALSE(folder.getChildFile("." + earlier.getFileName() + ".untold").exists());
    EXPECT_EQ("damaged before", earlier.loadFileAsString());
}

// Kept names of one second differ only by an ending ("-2"): an alert naming
// the later one has not named the first. A name is a line of its own.
TEST(SavedFiles, AnAlertNamingALongerKeptNameLeavesTheShorterUntold)
{
    TempFolder temp;
    const auto file = temp.getFile().getChildFile("Norva V.settings");
    ASSERT_TRUE(file.replaceWithText("damaged"));
    const auto first = NOESavedFiles::setAside(file);
    ASSERT_TRUE(file.replaceWithText("damaged again"));
    const auto second = NOESavedFiles::setAside(file);
    ASSERT_NE(first, second);
    NOESavedFiles::told("Kept as:\n" + second.getFullPathName() + "\nand more");
    EXPECT_TRUE(NOESavedFiles::untold().contains(first));
    EXPECT_FALSE(NOESavedFiles::untold().contains(second));
    NOESavedFiles::told("Kept as:\n" + first.getFullPathName());
    EXPECT_FALSE(NOESavedFiles::untold().contains(first));
}

TEST(SavedFiles, GoodStateFileRestoresSilently)
{
    TempFolder temp;
    writeGoodFile(temp.getFile());
    auto processor = std::make_unique<NorvaProcessor>();
    Start start(temp.getFile(), *processor);
    EXPECT_TRUE(start.notices.isEmpty());
    EXPECT_EQ(123, processor->document.internalClockTempo);
    EXPECT_EQ(61, processor->document.tunings[2].note[60]);
    EXPECT_TRUE(start.settings->getXmlValue("audioSetup") != nullptr);
    EXPECT_TRUE(keptFiles(temp.getFile(), "Norva V.settings").isEmpty());
}

// Without the processor's report (the wrapper has not restored, or could
// not decode the value) the value is judged on its own.
TEST(SavedFiles, StateIsJudgedWithoutARestore)
{
    juce::MemoryBlock good;
    {
        TempFolder temp;
        // As an earlier version wrote it: with no check sum, the damage in the
        // state's value is left to the restore's own report to find.
        good = withoutCheckSum(writeGoodFile(temp.getFile()));
    }
    int judged = 0;
    for (const auto& c : damageCases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto file = appOptions(temp.getFile()).getDefaultFile();
        c.damage(file, good);
        juce::ApplicationProperties properties;
        properties.setStorageParameters(appOptions(temp.getFile()));
        std::optional<juce::File> kept;
        auto* settings = NOESettings::openUserSettings(properties, &kept);
        if (kept)
            continue; // set aside before JUCE read it
        ++judged;
        const auto notice = NOESavedFiles::checkRestoredState(*settings, std::nullopt);
        EXPECT_TRUE(notice.startsWith(c.partial ? "Part of the saved state" : "The saved state could not be read"))
            << notice;
        EXPECT_EQ(1, keptFiles(temp.getFile(), file.getFileName()).size());
    }
    // The damaged state values that still decode; the rest is set aside before.
    EXPECT_EQ(3, judged);
    TempFolder temp;
    writeGoodFile(temp.getFile());
    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(temp.getFile()));
    EXPECT_TRUE(NOESavedFiles::checkRestoredState(*properties.getUserSettings(), std::nullopt).isEmpty());
    EXPECT_TRUE(keptFiles(temp.getFile(), "Norva V.settings").isEmpty());
}

TEST(SavedFiles, SetAsideNeverReplacesAnEarlierKeptFile)
{
    TempFolder temp;
    const auto folder = temp.getFile();
    const auto file = folder.getChildFile("NorvaV.xml");
    const juce::Time when(2026, 11, 13, 10, 15, 0, 0, true);
    juce::StringArray names;
    for (const char* text : { "first", "second", "third" })
    {
        ASSERT_TRUE(file.replaceWithText(text));
        const auto kept = NOESavedFiles::setAside(file, when);
        ASSERT_TRUE(kept.existsAsFile());
        EXPECT_FALSE(file.exists());
        EXPECT_EQ(juce::String(text), kept.loadFileAsString());
        names.add(kept.getFileName());
    }
    EXPECT_EQ("NorvaV.xml.unreadable-2026-12-13-101500", names[0]);
    EXPECT_EQ("NorvaV.xml.unreadable-2026-12-13-101500-2", names[1]);
    EXPECT_EQ("NorvaV.xml.unreadable-2026-12-13-101500-3", names[2]);
    EXPECT_EQ(juce::String("first"), folder.getChildFile(names[0]).loadFileAsString());
}

// The editor's settings file: set aside, and the alert (one for all the
// damaged files) is shown in the editor's own alert window once the window is
// up, after the application's sentence; the test hook gets the same text.
TEST(SavedFiles, EditorShowsOneAlertNamingTheKeptFiles)
{
    TempFolder temp;
    juce::TemporaryFile log;
    const auto folder = temp.getFile();
    const auto file = folder.getChildFile("NorvaV.xml");
    ASSERT_TRUE(file.replaceWithText("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"Appearance\" val=\"2\"/>"));
    setenv("NORVA_ALERT_LOG", log.getFile().getFullPathName().toRawUTF8(), 1);

    auto processor = std::make_unique<NorvaProcessor>();
    auto editor = editorWithSettingsIn(*processor, folder);
    const auto kept = keptFiles(folder, "NorvaV.xml");
    ASSERT_EQ(1, kept.size());
    EXPECT_TRUE(kept[0].loadFileAsString().endsWith("val=\"2\"/>"));
    // The application adds its own before the message loop runs.
    editor->savedFileNotices.insert(0, "The saved state could not be read.");
    editor_test::dispatchPending();
    unsetenv("NORVA_ALERT_LOG");

    auto* alert = dynamic_cast<NOEAlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(juce::String(NOESavedFiles::alertTitle), alert->getName());
    // The window keeps its text to itself: the hook has the same.
    const auto message = log.getFile().loadFileAsString();
    EXPECT_TRUE(message.startsWith(juce::String(NOESavedFiles::alertTitle)
                                   + "\nThe saved state could not be read.\n\nThe settings file could not be read"))
        << message;
    EXPECT_TRUE(message.contains(kept[0].getFullPathName())) << message;
    EXPECT_FALSE(editor->isEnabled()); // dimmed below the alert
    alert->exitModalState(1);
    editor_test::dispatchPending();
    EXPECT_EQ(nullptr, juce::Component::getCurrentlyModalComponent());

    // Saving the editor's settings leaves the kept file alone.
    editor->getSettings().setValue("Appearance", 3);
    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(editor->getSettings()).wasOk());
    EXPECT_TRUE(kept[0].loadFileAsString().endsWith("val=\"2\"/>"));
    editor = nullptr;
}

// Files kept by an earlier run, more than the screen's height holds when
// named one after the other: the alert's text scrolls in a box within the
// screen, every path can be seen there, and every marker goes; a short
// alert keeps its plain message.
TEST(SavedFiles, EveryKeptFileOfALongAlertCanBeSeen)
{
    for (const int count : { 3, 80 })
    {
        SCOPED_TRACE(count);
        NOESavedFiles::untoldLine(NOESavedFiles::untold()); // what earlier tests left
        TempFolder temp;
        const auto folder = temp.getFile();
        const auto file = folder.getChildFile("NorvaV.xml");
        juce::Array<juce::File> kept;
        for (int i = 0; i < count; ++i)
        {
            const auto k = folder.getChildFile("NorvaV.xml.unreadable-2026-01-01-" + juce::String(100000 + i));
            ASSERT_TRUE(k.replaceWithText("kept " + juce::String(i)));
            ASSERT_TRUE(k.getSiblingFile("." + k.getFileName() + ".untold").create());
            kept.add(k);
        }
        auto processor = std::make_unique<NorvaProcessor>();
        auto editor = editorWithSettingsIn(*processor, folder);
        editor_test::dispatchPending();
        if (auto* first = dynamic_cast<NOEAlertWindow*>(juce::Component::getCurrentlyModalComponent()))
        {
            first->exitModalState(1); // the start's own (a first run's settings), not these
            editor_test::dispatchPending();
        }
        // As the application words them: the damaged files in one list.
        editor->savedFileNotices.add(NOESavedFiles::setAsideByEarlierStart(NOESavedFiles::untoldByEarlierStart(file)));
        editor->showSavedFileNotices();
        editor_test::dispatchPending();
        auto* alert = dynamic_cast<NOEAlertWindow*>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(nullptr, alert);
        juce::TextEditor* box = nullptr;
        for (auto* child : alert->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child))
                box = field;
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(alert->getScreenBounds());
        ASSERT_NE(nullptr, display);
        EXPECT_TRUE(display->userArea.contains(alert->getScreenBounds())) << alert->getScreenBounds().toString();
        if (count == 3)
        {
            EXPECT_EQ(nullptr, box) << "a short alert scrolls";
            // Not cut at the screen's height (the window's own limit).
            EXPECT_LT(alert->getHeight(), display->userArea.getHeight() - 50);
        }
        else
        {
            ASSERT_NE(nullptr, box) << "nothing scrolls in a long alert";
            EXPECT_TRUE(box->isReadOnly());
            EXPECT_GT(box->getTextHeight(), box->getHeight()) << "all of it shown without scrolling";
            EXPECT_TRUE(alert->getLocalBounds().contains(box->getBounds())) << box->getBounds().toString() << " in " << alert->getLocalBounds().toString();
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*>(child))
                {
                    EXPECT_GE(button->getY(), box->getBottom()) << "the button covers the box";
                }
            for (const auto& k : kept)
                EXPECT_TRUE(NOESavedFiles::namesFile(box->getText(), k)) << k.getFullPathName();
            if (const char* shot = std::getenv("NORVA_TEST_SNAPSHOT"))
            {
                juce::FileOutputStream out{ juce::File(shot) };
                out.setPosition(0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream(alert->createComponentSnapshot(alert->getLocalBounds()), out);
            }
        }
        for (const auto& k : kept)
            EXPECT_FALSE(k.getSiblingFile("." + k.getFileName() + ".untold").exists()) << "marker left: " << k.getFileName();
        EXPECT_TRUE(NOESavedFiles::untold().isEmpty());
        alert->exitModalState(1);
        editor_test::dispatchPending();
        editor = nullptr;
    }
}

// A save that cannot be completed (the disk fills up part way, at the very
// last bytes, or the folder is gone) reports the failure and leaves the
// earlier file as it was, with no half-written file beside it.
TEST(SavedFiles, FailedSaveKeepsTheEarlierFile)
{
    TempFolder temp;
    const auto folder = temp.getFile();
    const auto earlier = writeGoodFile(folder);
    const auto file = appOptions(folder).getDefaultFile();

    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(folder));
    auto* settings = properties.getUserSettings();
    // A bigger document: the new file runs past the limit.
    settings->setValue("extra", juce::String::repeatedString("x", 4000));
    for (const rlim_t limit : { (rlim_t) 1000, (rlim_t) earlier.getSize() + 10 })
    {
        SCOPED_TRACE((int) limit);
        juce::Result result = juce::Result::ok();
        {
            FileSizeLimit full(limit);
            result = NOESavedFiles::saveIfNeeded(*settings);
        }
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(sameBytes(contentOf(file), earlier));
        EXPECT_EQ(1, folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories));
        EXPECT_TRUE(settings->needsToBeSaved());
        EXPECT_TRUE(NOESavedFiles::saveFailed(file, result.getErrorMessage()).contains(file.getFullPathName()));
    }

    // The settings' folder replaced by a plain file.
    const auto moved = folder.getSiblingFile(folder.getFileName() + "-moved");
    ASSERT_TRUE(folder.moveFileTo(moved));
    ASSERT_TRUE(folder.replaceWithText("not a folder"));
    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).failed());
    ASSERT_TRUE(folder.deleteFile());
    ASSERT_TRUE(moved.moveFileTo(folder));
    EXPECT_TRUE(sameBytes(contentOf(file), earlier));

    // Room again: the save goes through.
    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    EXPECT_FALSE(settings->needsToBeSaved());
    properties.closeFiles();
    juce::ApplicationProperties reread;
    reread.setStorageParameters(appOptions(folder));
    EXPECT_EQ(4000, reread.getUserSettings()->getValue("extra").length());
    EXPECT_TRUE(reread.getUserSettings()->getXmlValue("audioSetup") != nullptr);
}

// ---------------------------------------------------------------------------
// The check of a settings file judges the whole file: every change to a
// saved file is either kept aside unchanged and reported, or restores exactly
// what was saved.
// ---------------------------------------------------------------------------
namespace
{
// The saved state with one of its own attributes edited (as decoded, edited
// and encoded again).
juce::MemoryBlock withStateEdited(const juce::MemoryBlock& file, const juce::String& what, const juce::String& with)
{
    juce::MemoryBlock state;
    const auto r = stateValueIn(file);
    state.fromBase64Encoding(juce::String::fromUTF8((const char*) file.getData() + r.getStart(), r.getLength()));
    auto xml = juce::String::fromUTF8((const char*) state.getData() + 8, (int) state.getSize() - 9);
    EXPECT_TRUE(xml.contains(what)) << what;
    xml = xml.replaceFirstOccurrenceOf(what, with);
    return withState(file, wrapState(xml));
}

struct Change
{
    const char* name;
    std::function<juce::MemoryBlock(const juce::MemoryBlock&)> apply;
    // Also found in a file without a check sum (an earlier version's): the
    // table of keys, the structure or the state's own report finds it. A
    // name changed to an unknown one is a newer version's key there, unless
    // the key is missing beside one always written with it.
    bool withoutCheckSum;
};

// Bit flips at 20 fixed places spread over the file, each of another bit.
std::vector<Change> bitFlips()
{
    std::vector<Change> flips;
    for (int i = 0; i < 20; ++i)
        flips.push_back({ "a bit flip", [i](const juce::MemoryBlock& m) {
                             auto flipped = m;
                             const size_t at = (size_t) (i + 1) * m.getSize() / 21;
                             flipped[at] = (char) (flipped[at] ^ (1 << ((i * 3) % 8)));
                             return flipped;
                         },
                          false });
    return flips;
}

// The check sum's attribute damaged as the issue found it: each read as an
// empty file by JUCE's lenient reader.
std::vector<Change> checkSumDamage()
{
    const auto atCheck = [](const juce::MemoryBlock& m, const std::function<juce::String(const juce::String&)>& edit) {
        const auto s = m.toString();
        const int at = s.indexOf(" check=\"");
        const int end = s.indexOf(at + 8, "\"") + 1;
        const auto text = s.substring(0, at) + edit(s.substring(at, end)) + s.substring(end);
        return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
    };
    return {
        { "check=x\"...", [=](auto& m) { return atCheck(m, [](auto& a) { return a.replace("check=\"", "check=x\""); }); }, false },
        { "check=x... (the quote replaced)", [=](auto& m) { return atCheck(m, [](auto& a) { return a.replace("check=\"", "check=x"); }); }, false },
        { "check=... (the quote deleted)", [=](auto& m) { return atCheck(m, [](auto& a) { return a.replace("check=\"", "check="); }); }, false },
        { "check= (its value removed by hand)", [=](auto& m) { return atCheck(m, [](auto&) { return juce::String(" check="); }); }, false },
    };
}

void expectEveryChangeKeptOrExact(const std::vector<Change>& changes, const SavedFile& saved,
                                  Outcome (*start)(const juce::File&, const juce::MemoryBlock&, const SavedFile&),
                                  int& kept, int& exact)
{
    for (const auto& change : changes)
        for (const bool older : { false, true })
        {
            if (older && !change.withoutCheckSum)
                continue;
            SCOPED_TRACE(juce::String(change.name) + (older ? ", a file without a check sum" : ""));
            TempFolder temp;
            const auto bytes = change.apply(older ? withoutCheckSum(saved.bytes) : saved.bytes);
            const auto o = start(temp.getFile(), bytes, saved);
            EXPECT_TRUE(o.keptAndReported || o.restoredExactly) << o.notice;
            // Named damage is always found; only a flip may land where it changes nothing.
            if (juce::String(change.name) != "a bit flip")
            {
                EXPECT_TRUE(o.keptAndReported) << o.notice;
            }
            kept += o.keptAndReported ? 1 : 0;
            exact += o.restoredExactly ? 1 : 0;
        }
}
} // namespace

TEST(SavedFiles, EveryChangeToTheStandaloneFileIsKeptOrRestoresExactly)
{
    SavedFile saved;
    {
        TempFolder temp;
        saved = saveStandaloneFile(temp.getFile());
    }
    std::vector<Change> changes = {
        { "an element that is not a VALUE (<WALUE name=\"filterState\")",
          [](auto& m) { return replaced(m, "<VALUE name=\"filterState\"", "<WALUE name=\"filterState\""); }, true },
        { "the state's key renamed (filterStatd)",
          [](auto& m) { return replaced(m, "\"filterState\"", "\"filterStatd\""); }, true },
        { "a damaged attribute name (nime=)", [](auto& m) { return replaced(m, "name=\"windowX\"", "nime=\"windowX\""); },
          true },
        { "a damaged attribute name (vol=)",
          [](auto& m) { return replaced(m, "name=\"shouldMuteInput\" val=", "name=\"shouldMuteInput\" vol="); }, true },
        { "a VALUE without its value",
          [](auto& m) { return replaced(m, "name=\"shouldMuteInput\" val=\"1\"", "name=\"shouldMuteInput\""); }, true },
        { "a damaged value (not a number)",
          [](auto& m) { return replaced(m, "name=\"windowX\" val=\"40\"", "name=\"windowX\" val=\"4O\""); }, true },
        { "a damaged value (not a boolean)",
          [](auto& m) { return replaced(m, "name=\"shouldMuteInput\" val=\"1\"", "name=\"shouldMuteInput\" val=\"9\""); },
          true },
        { "a damaged value (the state no longer decodes)",
          [](auto& m) { return replaced(m, "name=\"filterState\" val=\"", "name=\"filterState\" val=\"!"); }, true },
        { "a damaged value (another element for the devices)",
          [](auto& m) { return replaced(m, "<DEVICESETUP ", "<DEVICESETOP "); }, true },
        { "a damaged value (the devices' text is not XML)",
          [](auto& m) {
              const auto s = m.toString();
              const int at = s.indexOf("<VALUE name=\"audioSetup\"");
              const auto text = s.substring(0, at) + "<VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP\"/>"
                                + s.substring(s.indexOf(at, "</VALUE>") + 8);
              return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
          },
          true },
        { "text before the devices' element (JUCE's writer crashed on it computing the check sum)",
          [](auto& m) { return replaced(m, "<DEVICESETUP ", "x<DEVICESETUP "); }, true },
        { "a damaged value, still valid (windowY -20 to -21)",
          [](auto& m) { return replaced(m, "val=\"-20\"", "val=\"-21\""); }, false },
        { "an unknown element", [](auto& m) { return replaced(m, "</PROPERTIES>", "<EXTRA/></PROPERTIES>"); }, true },
        { "text between the values", [](auto& m) { return replaced(m, "</PROPERTIES>", "x</PROPERTIES>"); }, true },
        { "a key missing beside the one written with it (no shouldMuteInput)",
          [](auto& m) {
              const auto s = m.toString();
              const int at = s.indexOf("<VALUE name=\"shouldMuteInput\"");
              const auto text = s.substring(0, at) + s.substring(s.indexOf(at, "/>") + 2);
              return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
          },
          true },
        { "a key twice",
          [](auto& m) { return replaced(m, "</PROPERTIES>", "<VALUE name=\"windowX\" val=\"40\"/></PROPERTIES>"); },
          true },
        { "a damaged attribute name inside the state (internalClockTempo)",
          [](auto& m) { return withStateEdited(m, "internalClockTempo=", "internalClockTempa="); }, true },
        { "a damaged value inside the state (masterVolume 190 to 990)",
          [](auto& m) { return withStateEdited(m, "masterVolume=\"190\"", "masterVolume=\"990\""); }, true },
        { "a damaged value inside the state, still valid (tempo 133 to 132)",
          [](auto& m) { return withStateEdited(m, "internalClockTempo=\"133\"", "internalClockTempo=\"132\""); },
          false },
        { "cut in half", [](auto& m) { return juce::MemoryBlock(m.getData(), m.getSize() / 2); }, true },
    };
    for (auto& flip : bitFlips())
        changes.push_back(flip);
    for (auto& damage : checkSumDamage())
        changes.push_back(damage);
    int kept = 0, exact = 0;
    expectEveryChangeKeptOrExact(changes, saved, startStandalone, kept, exact);
    std::cout << "standalone file: " << kept << " changes kept and reported, " << exact << " restored exactly\n";

    // The file as saved, and as an earlier version saved it: silent, exact,
    // the newer version's key written back unchanged.
    for (const bool older : { false, true })
    {
        TempFolder temp;
        const auto o = startStandalone(temp.getFile(), older ? withoutCheckSum(saved.bytes) : saved.bytes, saved);
        EXPECT_TRUE(o.restoredExactly) << o.notice;
        juce::ApplicationProperties reread;
        reread.setStorageParameters(appOptions(temp.getFile()));
        EXPECT_EQ(juce::String("kept as it is"), reread.getUserSettings()->getValue("keyOfANewerVersion"));
    }
    // A first start: no file, nothing said.
    TempFolder temp;
    auto processor = std::make_unique<NorvaProcessor>();
    Start first(temp.getFile(), *processor);
    EXPECT_TRUE(first.notices.isEmpty());
    EXPECT_TRUE(keptFiles(temp.getFile(), "Norva V.settings").isEmpty());
}

TEST(SavedFiles, EveryChangeToTheEditorFileIsKeptOrRestoresExactly)
{
    SavedFile saved;
    {
        TempFolder temp;
        saved = saveEditorFile(temp.getFile());
    }
    std::vector<Change> changes = {
        { "an element that is not a VALUE (<WALUE name=\"DidFirstRun\")",
          [](auto& m) { return replaced(m, "<VALUE name=\"DidFirstRun\"", "<WALUE name=\"DidFirstRun\""); }, true },
        { "a key renamed (DidFirstRum)", [](auto& m) { return replaced(m, "\"DidFirstRun\"", "\"DidFirstRum\""); },
          false },
        { "a damaged attribute name (vxl=)",
          [](auto& m) { return replaced(m, "name=\"Appearance\" val=", "name=\"Appearance\" vxl="); }, true },
        { "a damaged value out of its range (Appearance 7)",
          [](auto& m) { return replaced(m, "name=\"Appearance\" val=\"2\"", "name=\"Appearance\" val=\"7\""); }, true },
        { "a damaged value (not a boolean)",
          [](auto& m) { return replaced(m, "name=\"DidFirstRun\" val=\"1\"", "name=\"DidFirstRun\" val=\"l\""); }, true },
        { "a damaged value, still valid (DidFirstRun 1 to 0)",
          [](auto& m) { return replaced(m, "name=\"DidFirstRun\" val=\"1\"", "name=\"DidFirstRun\" val=\"0\""); }, false },
        { "an unknown element", [](auto& m) { return replaced(m, "</PROPERTIES>", "<EXTRA/></PROPERTIES>"); }, true },
        { "another root", [](auto& m) { return replaced(replaced(m, "<PROPERTIES", "<PROPERTIEZ"), "</PROPERTIES>", "</PROPERTIEZ>"); },
          true },
        { "cut short", [](auto& m) { return juce::MemoryBlock(m.getData(), m.getSize() - 4); }, true },
    };
    for (auto& flip : bitFlips())
        changes.push_back(flip);
    for (auto& damage : checkSumDamage())
        changes.push_back(damage);
    int kept = 0, exact = 0;
    expectEveryChangeKeptOrExact(changes, saved, startEditor, kept, exact);
    std::cout << "editor file: " << kept << " changes kept and reported, " << exact << " restored exactly\n";

    for (const bool older : { false, true })
    {
        TempFolder temp;
        const auto o = startEditor(temp.getFile(), older ? withoutCheckSum(saved.bytes) : saved.bytes, saved);
        EXPECT_TRUE(o.restoredExactly) << o.notice;
    }
    TempFolder temp;
    juce::ApplicationProperties properties;
    properties.setStorageParameters(editorOptions(temp.getFile()));
    std::optional<juce::File> keptAs;
    NOESettings::openUserSettings(properties, &keptAs);
    EXPECT_FALSE(keptAs.has_value());
}

// ---------------------------------------------------------------------------
// A damaged file that cannot be moved aside (a read-only folder) is never
// written over: the saves fail until the folder is writable again, and the
// first save that can moves it aside before writing.
// ---------------------------------------------------------------------------
TEST(SavedFiles, DamagedFileInAReadOnlyFolderIsMovedAsideBeforeTheFirstSaveThatCan)
{
    NORVA_RERUN_AS_NOBODY_WHEN_ROOT();
    juce::MemoryBlock standalone, editor;
    {
        TempFolder temp;
        const auto s = saveStandaloneFile(temp.getFile());
        standalone = juce::MemoryBlock(s.bytes.getData(), s.bytes.getSize() / 2); // cut in half
        editor = replaced(saveEditorFile(temp.getFile()).bytes, "<VALUE", "<WALUE");
    }
    for (const bool isEditor : { false, true })
    {
        SCOPED_TRACE(isEditor ? "the editor's file" : "the standalone file");
        TempFolder temp;
        const auto folder = temp.getFile().getChildFile("config");
        ASSERT_TRUE(folder.createDirectory());
        const auto options = isEditor ? editorOptions(folder) : appOptions(folder);
        const auto file = options.getDefaultFile();
        const auto& damaged = isEditor ? editor : standalone;
        writeBytes(file, damaged.getData(), damaged.getSize());
        const int status = [&]() -> int {
            if (::chmod(folder.getFullPathName().toRawUTF8(), 0555) != 0)
                return 10;
            juce::ApplicationProperties properties;
            properties.setStorageParameters(options);
            std::optional<juce::File> kept;
            auto* settings = NOESettings::openUserSettings(properties, &kept);
            if (!kept || *kept != juce::File())
                return 11; // reported as left where it is
            if (!NOESavedFiles::settingsUnreadable(file, *kept).contains("could not be moved aside"))
                return 12;
            if (settings->getAllProperties().size() != 0)
                return 13; // none of its values used
            // What a quit stores.
            if (isEditor)
                settings->setValue(NOESettings::didFirstRun, true);
            else
            {
                auto processor = std::make_unique<NorvaProcessor>();
                settings->setValue(stateKey, stateOf(*processor));
                settings->setValue("windowX", 1);
                settings->setValue("windowY", 1);
            }
            if (NOESavedFiles::saveIfNeeded(*settings).wasOk() || contentOf(file) != damaged)
                return 14; // the save fails, the file stays
            // The user makes the folder writable, as the alert advises, and quits.
            if (::chmod(folder.getFullPathName().toRawUTF8(), 0755) != 0)
                return 15;
            if (NOESavedFiles::saveIfNeeded(*settings).failed())
                return 16;
            const auto keptNow = keptFiles(folder, file.getFileName());
            if (keptNow.size() != 1 || contentOf(keptNow[0]) != damaged)
                return 17; // moved aside byte for byte
            if (!NOESettings::settingsFileIsSound(file, NOESettings::keysFor(options)))
                return 18;
            return 0;
        }();
        EXPECT_EQ(0, status);
    }
}

// A save killed part way leaves its temporary file; the next start removes
// it, and only it: not a user's file of a like name ("…saving-backup"), not a
// name of the old six-letter form, not a forged check, not a save still
// running (it holds the lock), not a link, not a temporary file of another
// file. A hard-linked leftover loses only its name.
TEST(SavedFiles, StartRemovesOnlyStaleTemporaryFilesOfItsOwnSaves)
{
    TempFolder temp;
    const auto folder = temp.getFile();
    writeGoodFile(folder);
    const auto file = appOptions(folder).getDefaultFile();
    const auto editorFile = folder.getChildFile("NorvaV.xml");
    const auto ours = [&](uint32_t r) { return file.getSiblingFile(NOESavedFiles::temporaryFileName(file, r)); };
    const auto stale = ours(0x12ab34cd), running = ours(0xfeedbeef), linked = ours(7), link = ours(8);
    // A forged one: the form, with another check.
    auto forgedName = NOESavedFiles::temporaryFileName(file, 0x01020304);
    forgedName = forgedName.dropLastCharacters(1) + (forgedName.getLastCharacter() == '0' ? "1" : "0");
    const auto others = { file.getSiblingFile("Norva V.settings.saving-backup"),
                          file.getSiblingFile("Norva V.settings.saving-before"),
                          file.getSiblingFile("NorvaV.xml.saving-backup"),
                          file.getSiblingFile("Norva V.settings.saving-Ab12Cd"),
                          file.getSiblingFile("Norva V.settings.saving-toolong1"),
                          file.getSiblingFile(forgedName),
                          file.getSiblingFile(NOESavedFiles::temporaryFileName(editorFile, 0x12ab34cd)),
                          file.getSiblingFile("notes" + NOESavedFiles::temporaryFileName(file, 5)) };
    for (const auto& f : others)
    {
        ASSERT_TRUE(f.replaceWithText("the user's own"));
        EXPECT_FALSE(NOESavedFiles::isTemporaryFileOf(f, file)) << f.getFileName();
    }
    EXPECT_TRUE(NOESavedFiles::isTemporaryFileOf(stale, file));
    // The form tests/smoke/saved_state.py makes too.
    EXPECT_EQ(juce::String("Norva V.settings.saving-12ab34cdbd4c27fc"), stale.getFileName());
    ASSERT_TRUE(stale.replaceWithText("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"filt"));
    ASSERT_TRUE(running.replaceWithText("being written"));
    const auto elsewhere = folder.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.replaceWithText("kept under its other name"));
    ASSERT_EQ(0, ::link(elsewhere.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()));
    ASSERT_EQ(0, ::symlink("elsewhere", link.getFullPathName().toRawUTF8()));
    const int held = ::open(running.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));

    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(folder));
    std::optional<juce::File> kept;
    NOESettings::openUserSettings(properties, &kept);
    EXPECT_FALSE(kept.has_value());
    EXPECT_FALSE(stale.exists());
    EXPECT_TRUE(running.exists());
    EXPECT_FALSE(linked.exists());
    EXPECT_EQ(juce::String("kept under its other name"), elsewhere.loadFileAsString());
    EXPECT_TRUE(link.isSymbolicLink());
    for (const auto& f : others)
        EXPECT_EQ(juce::String("the user's own"), f.loadFileAsString()) << f.getFileName();
    ::close(held);

    // The saves make such names and leave none behind.
    juce::ApplicationProperties again;
    again.setStorageParameters(appOptions(folder));
    auto* settings = again.getUserSettings();
    settings->setValue("windowX", 3);
    settings->setValue("windowY", 4);
    ASSERT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false))
        EXPECT_FALSE(NOESavedFiles::isTemporaryFileOf(f, file) && f != running && f != link) << f.getFileName();
}

// A link (a dotfiles setup) stays a link: the file it points to gets the new
// contents, written beside it; the permission bits stay on every replace.
TEST(SavedFiles, SaveWritesThroughALinkAndKeepsThePermissionBits)
{
    TempFolder temp;
    const auto config = temp.getFile().getChildFile("config"), dotfiles = temp.getFile().getChildFile("dotfiles");
    ASSERT_TRUE(config.createDirectory());
    ASSERT_TRUE(dotfiles.createDirectory());
    const auto real = dotfiles.getChildFile("norva.settings");
    writeGoodFile(dotfiles);
    ASSERT_TRUE(appOptions(dotfiles).getDefaultFile().moveFileTo(real));
    ASSERT_EQ(0, ::chmod(real.getFullPathName().toRawUTF8(), 0600));
    const auto link = appOptions(config).getDefaultFile();
    ASSERT_EQ(0, ::symlink("../dotfiles/norva.settings", link.getFullPathName().toRawUTF8()));

    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(config));
    auto* settings = NOESettings::openUserSettings(properties);
    settings->setValue("windowX", 77);
    settings->setValue("windowY", 78);
    ASSERT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_TRUE(real.loadFileAsString().contains("name=\"windowX\" val=\"77\""));
    struct stat info;
    ASSERT_EQ(0, ::stat(real.getFullPathName().toRawUTF8(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_EQ(1, config.getNumberOfChildFiles(juce::File::findFilesAndDirectories));
    EXPECT_EQ(1, dotfiles.getNumberOfChildFiles(juce::File::findFilesAndDirectories));

    // An export over a 0600 file keeps it 0600; a new export gets the usual bits.
    const auto exported = temp.getFile().getChildFile("mine.norvaoxe-patch");
    ASSERT_TRUE(exported.replaceWithText("old"));
    ASSERT_EQ(0, ::chmod(exported.getFullPathName().toRawUTF8(), 0600));
    ASSERT_EQ(NOEFileResult::ok, noeReplaceFileSafely(exported, "new", 3));
    ASSERT_EQ(0, ::stat(exported.getFullPathName().toRawUTF8(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_EQ(juce::String("new"), exported.loadFileAsString());
    const mode_t mask = ::umask(022);
    const auto fresh = temp.getFile().getChildFile("new.norvaoxe-patch");
    ASSERT_EQ(NOEFileResult::ok, noeReplaceFileSafely(fresh, "new", 3));
    ::umask(mask);
    ASSERT_EQ(0, ::stat(fresh.getFullPathName().toRawUTF8(), &info));
    EXPECT_EQ(0644u, info.st_mode & 07777);
}

// The editor's settings file is written only by the atomic save: JUCE's own
// timed save and its destructor never write it.
TEST(SavedFiles, EditorSettingsAreWrittenOnlyByTheAtomicSave)
{
    TempFolder temp;
    auto processor = std::make_unique<NorvaProcessor>();
    auto options = processor->settings.getStorageParameters();
    EXPECT_TRUE(options.doNotSave);
    EXPECT_LT(options.millisecondsBeforeSaving, 0);
    options.folderName = temp.getFile().getFullPathName();
    processor->settings.setStorageParameters(options);
    auto* settings = processor->settings.getUserSettings();
    settings->setValue(NOESettings::appearance, 1);
    EXPECT_FALSE(settings->saveIfNeeded()); // JUCE's own: refused
    processor = nullptr;                      // and its destructor writes nothing
    EXPECT_FALSE(options.getDefaultFile().exists());
}

// Every alert reaches the test hook, an export's too: the alert window
// itself writes it; the forms (no message) do not.
TEST(SavedFiles, EveryAlertIsLogged)
{
    juce::TemporaryFile log;
    setenv("NORVA_ALERT_LOG", log.getFile().getFullPathName().toRawUTF8(), 1);
    {
        NOEAlertWindow exportFailed("Export failed", "Unable to write the file contents to \"/x\": file too large.",
                                    nullptr);
        NOEAlertWindow form("Internal Tempo", {}, nullptr);
    }
    unsetenv("NORVA_ALERT_LOG");
    EXPECT_EQ(juce::String("Export failed\nUnable to write the file contents to \"/x\": file too large.\n\n"),
              log.getFile().loadFileAsString());
}

// The editor's settings file is judged, and its folder searched for stale
// temporary files, once when the editor opens it; every later read (each
// command's state, the appearance) comes from memory: no folder scan and no
// read of the file however often the commands are asked, so that a read
// failing mid-session (no descriptors left) can never set a good file aside.
// Counted with inotify on the folder.
TEST(SavedFiles, EditorSettingsAreJudgedOnceAndThenReadFromMemory)
{
    TempFolder temp;
    const auto folder = temp.getFile();
    const auto saved = saveEditorFile(folder);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.getFullPathName().toRawUTF8(), IN_OPEN), 0);
    // Folder scans (the folder opened) and reads of the file since the last
    // count, added up (counted after each step: inotify merges an event with
    // the same one unread before it).
    const auto count = [watch](int& scans, int& reads) {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;)
            {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & IN_ISDIR) != 0 && e->len == 0)
                    ++scans;
                else if (e->len > 0 && juce::String(e->name) == "NorvaV.xml")
                    ++reads;
                at += (ssize_t) sizeof(inotify_event) + e->len;
            }
    };

    auto processor = std::make_unique<NorvaProcessor>();
    auto editor = editorWithSettingsIn(*processor, folder);
    int scans = 0, reads = 0;
    count(scans, reads);
    std::cout << "editor start: " << scans << " folder scan(s), " << reads << " open(s) of the settings file\n";
    EXPECT_EQ(1, scans);
    EXPECT_GE(reads, 1);
    EXPECT_EQ(2, editor->getSettings().getIntValue(NOESettings::appearance)); // what the file holds

    juce::Array<juce::CommandID> commands;
    editor->getAllCommands(commands);
    scans = reads = 0;
    for (int round = 0; round < 20; ++round)
    {
        for (const auto id : commands)
        {
            juce::ApplicationCommandInfo info(id);
            editor->getCommandInfo(id, info);
            count(scans, reads);
        }
        EXPECT_TRUE(editor->invokeCommand(round % 2 == 0 ? NOECommands::appearanceLight : NOECommands::appearanceDark));
        count(scans, reads);
    }
    std::cout << "then " << 20 * commands.size() << " command-state queries and 20 appearance changes: " << scans
              << " folder scan(s), " << reads << " open(s) of the settings file\n";
    EXPECT_EQ(0, scans);
    EXPECT_EQ(0, reads);
    editor = nullptr;
    ::close(watch);
}
