// Damaged saved files: the standalone settings file holding the saved state
// and the editor's settings file are moved aside unchanged, the program runs
// on, the alert names the kept file, and later saves never touch it; saves
// replace the old file only once the new one is complete.
#include "editor_commands_test_support.h"
#include "editor_window_test_support.h"

#include "processor/NorvaProcessor.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEEditorViews.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace
{
using NOESavedFiles::stateKey;

// A folder of the test's own, removed with everything in it.
struct TempFolder
{
    TempFolder() { file.createDirectory(); }
    ~TempFolder() { file.deleteRecursively(); }
    juce::File getFile() const { return file; }
    juce::File file = juce::File::createTempFile("norva");
};

// The standalone application's settings file, in a folder of the test's own.
juce::PropertiesFile::Options appOptions(const juce::File& folder)
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Norva V";
    o.filenameSuffix = ".settings";
    o.folderName = folder.getFullPathName();
    return o;
}

juce::String stateOf(NorvaProcessor& p)
{
    juce::MemoryBlock data;
    p.getStateInformation(data);
    return data.toBase64Encoding();
}

// What the standalone wrapper does with the value at start-up.
void restoreAsTheWrapperDoes(juce::PropertiesFile& settings, NorvaProcessor& p)
{
    juce::MemoryBlock data;
    if (data.fromBase64Encoding(settings.getValue(stateKey)) && data.getSize() > 0)
        p.setStateInformation(data.getData(), (int) data.getSize());
}

// The start-up of the application, up to the alert's text.
struct Start
{
    Start(const juce::File& folder, NorvaProcessor& p) : processor(&p)
    {
        properties.setStorageParameters(appOptions(folder));
        std::optional<juce::File> kept;
        settings = NOESettings::openUserSettings(properties, &kept);
        restoreAsTheWrapperDoes(*settings, *processor);
        if (kept)
            notices.add(NOESavedFiles::stateUnreadable(settings->getFile(), *kept));
        notices.add(NOESavedFiles::checkRestoredState(*settings, processor->lastRestoreReport));
        notices.removeEmptyStrings();
    }

    // A normal quit: the wrapper stores the state, the file is saved.
    void quit()
    {
        settings->setValue(stateKey, stateOf(*processor));
        settings->setValue("windowX", 12);
        ASSERT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
        properties.closeFiles();
    }

    juce::ApplicationProperties properties;
    juce::PropertiesFile* settings = nullptr;
    NorvaProcessor* processor;
    juce::StringArray notices;
};

bool sameDocument(const synth_document_t& a, const synth_document_t& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

juce::Array<juce::File> keptFiles(const juce::File& folder, const juce::String& name)
{
    return folder.findChildFiles(juce::File::findFilesAndDirectories, false, name + ".unreadable-*");
}

// Bytes of a file, or of every file in a folder (name and content).
juce::MemoryBlock contentOf(const juce::File& f)
{
    juce::MemoryBlock m;
    if (f.isDirectory())
    {
        auto children = f.findChildFiles(juce::File::findFiles, true);
        children.sort();
        for (const auto& c : children)
        {
            m.append(c.getRelativePathFrom(f).toRawUTF8(), c.getRelativePathFrom(f).getNumBytesAsUTF8());
            juce::MemoryBlock b;
            c.loadFileAsData(b);
            m.append(b.getData(), b.getSize());
        }
    }
    else
        f.loadFileAsData(m);
    return m;
}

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

// The state value of a settings file's text: its offset and length.
juce::Range<int> stateValueIn(const juce::MemoryBlock& text)
{
    const juce::String s = text.toString();
    const int name = s.indexOf("name=\"filterState\"");
    const int start = s.indexOf(name, "val=\"") + 5;
    return { start, s.indexOf(start, "\"") };
}

juce::MemoryBlock withState(const juce::MemoryBlock& file, const juce::MemoryBlock& state)
{
    const juce::String s = file.toString();
    const auto r = stateValueIn(file);
    const auto text = s.substring(0, r.getStart()) + state.toBase64Encoding() + s.substring(r.getEnd());
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock wrapState(const juce::String& xml)
{
    juce::MemoryBlock m;
    m.append("VC2!", 4);
    const auto length = (uint32_t) xml.getNumBytesAsUTF8() + 1;
    const uint8_t le[4] = { (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
    m.append(le, 4);
    m.append(xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    m.append("", 1);
    return m;
}

struct DamageCase
{
    const char* name;
    std::function<void(const juce::File& file, const juce::MemoryBlock& good)> damage;
    bool partial; // the restore kept part of the state
};

void writeBytes(const juce::File& f, const void* data, size_t size)
{
    f.deleteRecursively();
    ASSERT_TRUE(size == 0 ? f.create().wasOk() : f.replaceWithData(data, size));
}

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
        good = writeGoodFile(temp.getFile());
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
        good = writeGoodFile(temp.getFile());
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
    // The damaged state values; the rest is set aside before.
    EXPECT_EQ(4, judged);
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

    NOEEditorViews::useStandIns = true;
    auto processor = std::make_unique<NorvaProcessor>();
    editor_test::useSettingsFolder(*processor, folder);
    NorvaProcessorEditor::Options options;
    options.standalone = false;
    options.softwareRendererOnly = true;
    auto editor = std::make_unique<NorvaProcessorEditor>(*processor, options);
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

namespace
{
// Lowers the largest file this process may write (root included), so that a
// write past it fails as on a full disk.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};
} // namespace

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
