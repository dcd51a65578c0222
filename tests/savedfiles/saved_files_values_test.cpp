// The settings files' values as the program reads them, the files it writes
// after a damaged start, and a damaged file behind a link; without a window.
#include "savedfiles/saved_files_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace saved_files_test;

// ---------------------------------------------------------------------------
// The judgement and the reading agree: every value of every known key the
// judgement accepts is read as it says; a value that says nothing the key can
// take is set aside.
// ---------------------------------------------------------------------------
namespace
{
using Kind = NOESettings::KnownKey::Kind;

// What a spelling says for a key of `kind` within [low, high]: the value as
// the program writes it ("1", "-20"), or nothing (it cannot say one).
std::optional<juce::String> says(const NOESettings::KnownKey& key, const juce::String& v)
{
    if (key.kind == Kind::boolean)
    {
        if (v == "1" || v.equalsIgnoreCase("true"))
            return juce::String("1");
        if (v == "0" || v.equalsIgnoreCase("false"))
            return juce::String("0");
        return std::nullopt;
    }
    // A decimal integer, written plainly, in range.
    const auto digits = v.startsWithChar('-') ? v.substring(1) : v;
    if (digits.isEmpty() || digits.length() > 9 || !digits.containsOnly("0123456789"))
        return std::nullopt;
    const int n = v.getIntValue();
    if (n < key.low || n > key.high)
        return std::nullopt;
    return juce::String(n);
}

const char* const spellings[] = { "0",  "1",    "true", "TRUE",  "True", "false",  "FALSE",     "yes",  "no",
                                  "on", "2",    "3",    "4",     "5",    "7",      "-1",        "-0",   "007",
                                  " 1", "1 ",   "+1",   "1.0",   "0x1",  "",       "x",         "1e2",  "1000000",
                                  "1000001",    "-1000000",      "-1000001",       "99999999999", "-20" };

// A file holding `key` = `value`, with what must stand beside it.
juce::StringPairArray valuesWith(const NOESettings::KnownKey& key, const juce::String& value, const juce::String& state)
{
    juce::StringPairArray v(false);
    v.set(key.name, value);
    for (const char* with = key.writtenWith; with != nullptr && !v.containsKey(with);)
    {
        const juce::String w(with);
        v.set(w, w == stateKey ? state : w == "audioSetup" ? juce::String() : w == "shouldMuteInput" ? "1" : "5");
        with = nullptr;
        for (const auto* t : { &NOESettings::standaloneKeys(), &NOESettings::editorKeys() })
            for (int i = 0; i < t->count; ++i)
                if (w == t->keys[i].name)
                    with = t->keys[i].writtenWith;
    }
    return v;
}
} // namespace

TEST(SavedFileValues, EveryKeyIsReadAsItSaysOrSetAside)
{
    juce::String state;
    {
        auto processor = std::make_unique<NorvaProcessor>();
        state = stateOf(*processor);
    }
    int accepted = 0, setAside = 0;
    for (const bool editor : { false, true })
    {
        const auto& table = editor ? NOESettings::editorKeys() : NOESettings::standaloneKeys();
        for (int i = 0; i < table.count; ++i)
        {
            const auto& key = table.keys[i];
            if (key.kind != Kind::boolean && key.kind != Kind::integer)
                continue;
            for (const char* spelling : spellings)
                for (const bool checkSum : { true, false })
                {
                    SCOPED_TRACE(juce::String(key.name) + " = \"" + spelling + "\"" + (checkSum ? "" : ", no check sum"));
                    auto text = NOESavedFiles::settingsFileText(valuesWith(key, spelling, state));
                    if (!checkSum)
                        text = withoutCheckSum(text);
                    const auto meaning = says(key, spelling);
                    const bool sound = NOESettings::settingsTextIsSound(text.getData(), text.getSize(), table);
                    if (!sound)
                    {
                        ++setAside;
                        // What the program writes, and a hand edit's true/false, are read.
                        const bool programs = meaning && *meaning == spelling;
                        const bool handEdit = key.kind == Kind::boolean
                                              && (juce::String(spelling).equalsIgnoreCase("true")
                                                  || juce::String(spelling).equalsIgnoreCase("false"));
                        EXPECT_FALSE(programs || handEdit);
                        continue;
                    }
                    ++accepted;
                    ASSERT_TRUE(meaning.has_value()) << "accepted, but it says no value the key can take";
                    // Read as the program reads it.
                    TempFolder temp;
                    const auto options = editor ? editorOptions(temp.getFile()) : appOptions(temp.getFile());
                    writeBytes(options.getDefaultFile(), text.getData(), text.getSize());
                    juce::ApplicationProperties properties;
                    properties.setStorageParameters(options);
                    std::optional<juce::File> kept;
                    auto* settings = NOESettings::openUserSettings(properties, &kept);
                    ASSERT_FALSE(kept.has_value());
                    if (key.kind == Kind::boolean)
                        for (const bool fallback : { false, true })
                            EXPECT_EQ(*meaning == "1", settings->getBoolValue(key.name, fallback));
                    else
                        EXPECT_EQ(meaning->getIntValue(), settings->getIntValue(key.name, -12345));
                    EXPECT_FALSE(settings->needsToBeSaved()); // read, not written back by itself
                }
        }
    }
    std::cout << "boolean and integer spellings: " << accepted << " read as they say, " << setAside << " set aside\n";

    // The other kinds: the state, the devices (as an element or its text) and a path.
    struct Other
    {
        const char* key;
        juce::String value;
        bool sound;
    };
    const Other others[] = {
        { "filterState", state, true },
        { "filterState", "12.abc", false },
        { "filterState", "", false },
        { "audioSetup", "", true },
        { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>", true },
        { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"", false },
        { "audioSetup", "<OTHER/>", false },
        { "lastStateFile", "/home/me/state file.bin", true },
    };
    for (const auto& o : others)
    {
        SCOPED_TRACE(juce::String(o.key) + " = " + o.value.substring(0, 40));
        juce::StringPairArray v(false);
        v.set(o.key, o.value);
        if (juce::String(o.key) == "audioSetup")
            v.set("shouldMuteInput", "1");
        if (juce::String(o.key) != "filterState")
            v.set("filterState", state);
        TempFolder temp;
        const auto text = NOESavedFiles::settingsFileText(v);
        EXPECT_EQ(o.sound, NOESettings::settingsTextIsSound(text.getData(), text.getSize(), NOESettings::standaloneKeys()));
        if (!o.sound)
            continue;
        writeBytes(appOptions(temp.getFile()).getDefaultFile(), text.getData(), text.getSize());
        juce::ApplicationProperties properties;
        properties.setStorageParameters(appOptions(temp.getFile()));
        auto* settings = NOESettings::openUserSettings(properties);
        EXPECT_EQ(o.value, settings->getValue(o.key));
        if (juce::String(o.key) == "audioSetup" && o.value.isNotEmpty())
        {
            const auto xml = settings->getXmlValue("audioSetup");
            ASSERT_NE(nullptr, xml);
            EXPECT_EQ(juce::String("ALSA"), xml->getStringAttribute("deviceType"));
        }
    }
}

// ---------------------------------------------------------------------------
// A file the program writes is always one its own next start accepts: after
// every kind of start (a damaged state restored in part or not at all, a file
// set aside), every sequence of what the running program stores (a device
// change, the mute toggle, the autosave, the quit) is saved as it goes and
// each file written is judged, and starts silently.
// ---------------------------------------------------------------------------
namespace
{
juce::MemoryBlock withStateText(const juce::MemoryBlock& file, const std::function<juce::String(juce::String)>& edit)
{
    const auto r = stateValueIn(file);
    juce::MemoryBlock state;
    state.fromBase64Encoding(juce::String::fromUTF8((const char*) file.getData() + r.getStart(), r.getLength()));
    const auto xml = edit(juce::String::fromUTF8((const char*) state.getData() + 8, (int) state.getSize() - 9));
    // As an earlier version wrote it (no check sum), so that the damage is
    // left to the restore to find.
    return withoutCheckSum(withState(file, wrapState(xml)));
}

enum class Step
{
    deviceChange, // the holder stores the devices and the mute switch
    muteToggle,
    autosave, // the document, about two seconds after an edit
    quit,     // the state, the window position, the devices
};
const char* const stepNames[] = { "device change", "mute toggle", "autosave", "quit" };
} // namespace

TEST(SavedFileValues, EveryFileWrittenAfterADamagedStartIsAcceptedByTheNext)
{
    SavedFile saved;
    {
        TempFolder temp;
        saved = saveStandaloneFile(temp.getFile());
    }
    struct Begin
    {
        const char* name;
        std::function<std::optional<juce::MemoryBlock>(const juce::MemoryBlock&)> file;
    };
    const Begin begins[] = {
        { "no file", [](auto&) { return std::nullopt; } },
        { "a good file", [](auto& m) { return m; } },
        { "a state restored in part (a bank patch cut)",
          [](auto& m) {
              return withStateText(m, [](juce::String xml) {
                  const int patch = xml.indexOf("<Patch ");
                  const int text = xml.indexOf(patch, ">") + 1;
                  return xml.substring(0, text) + xml.substring(text + 40);
              });
          } },
        { "a state not restored (another root)",
          [](auto& m) { return withStateText(m, [](juce::String) { return juce::String("<?xml version=\"1.0\"?>\n<Bank/>"); }); } },
        { "a file cut in half", [](auto& m) { return juce::MemoryBlock(m.getData(), m.getSize() / 2); } },
    };
    auto processor = std::make_unique<NorvaProcessor>();
    const auto factory = std::make_unique<synth_document_t>(processor->document);
    int written = 0;
    for (const auto& begin : begins)
        for (const bool keepRestored : { true, false })
            for (int first = -1; first < 4; ++first)
                for (int second = -1; second < 4; ++second)
                {
                    if (first < 0 && second >= 0)
                        continue;
                    SCOPED_TRACE(juce::String(begin.name) + (keepRestored ? "" : ", the state dropped") + ": "
                                 + (first < 0 ? "nothing" : stepNames[first])
                                 + (second < 0 ? "" : juce::String(", ") + stepNames[second]));
                    TempFolder temp;
                    const auto file = appOptions(temp.getFile()).getDefaultFile();
                    if (const auto bytes = begin.file(saved.bytes))
                        writeBytes(file, bytes->getData(), bytes->getSize());
                    std::memcpy(&processor->document, factory.get(), sizeof *factory);
                    {
                        Start start(temp.getFile(), *processor, keepRestored);
                        auto& settings = *start.settings;
                        const auto judgeWhatIsWritten = [&] {
                            // The timed save, as the program runs it after each change.
                            ASSERT_TRUE(NOESavedFiles::saveIfNeeded(settings).wasOk());
                            juce::String why;
                            EXPECT_TRUE(NOESettings::settingsFileIsSound(file, NOESettings::standaloneKeys(), &why)) << why;
                            written += file.existsAsFile() ? 1 : 0;
                        };
                        judgeWhatIsWritten(); // the values left by the start
                        for (const int step : { first, second })
                        {
                            auto setup = std::make_unique<juce::XmlElement>("DEVICESETUP");
                            setup->setAttribute("deviceType", "JACK");
                            switch (step)
                            {
                                case (int) Step::deviceChange:
                                    settings.setValue("audioSetup", setup.get());
                                    settings.setValue("shouldMuteInput", false);
                                    break;
                                case (int) Step::muteToggle:
                                    // The holder stores the switch with the devices, as they are.
                                    if (!settings.containsKey("audioSetup"))
                                        settings.setValue("audioSetup", juce::String());
                                    settings.setValue("shouldMuteInput", !settings.getBoolValue("shouldMuteInput", true));
                                    break;
                                case (int) Step::autosave: settings.setValue(stateKey, stateOf(*processor)); break;
                                case (int) Step::quit:
                                    settings.setValue(stateKey, stateOf(*processor));
                                    settings.setValue("windowX", 7);
                                    settings.setValue("windowY", 8);
                                    settings.setValue("audioSetup", setup.get());
                                    settings.setValue("shouldMuteInput", true);
                                    break;
                                default: continue;
                            }
                            judgeWhatIsWritten();
                        }
                    }
                    // The program dies here; the next start says nothing and
                    // keeps nothing more aside.
                    const int keptBefore = keptFiles(temp.getFile(), file.getFileName()).size();
                    Start next(temp.getFile(), *processor);
                    EXPECT_TRUE(next.notices.isEmpty()) << next.notices.joinIntoString("|");
                    EXPECT_EQ(keptBefore, keptFiles(temp.getFile(), file.getFileName()).size());
                }
    EXPECT_GT(written, 300);
}

// The editor's file: every setting the editor stores, after a start from no
// file, a good file or a damaged one.
TEST(SavedFileValues, EveryEditorFileWrittenIsAcceptedByTheNextStart)
{
    SavedFile saved;
    {
        TempFolder temp;
        saved = saveEditorFile(temp.getFile());
    }
    const std::function<void(juce::PropertiesFile&)> steps[] = {
        [](auto& s) { s.setValue(NOESettings::didFirstRun, true); },
        [](auto& s) { s.setValue(NOESettings::appearance, 2); },
        [](auto& s) { s.setValue(NOESettings::feedbackSpeed, 1); },
        [](auto& s) { s.setValue(NOESettings::useSoftwareRenderer, !s.getBoolValue(NOESettings::useSoftwareRenderer, false)); },
        [](auto& s) { s.setValue(NOESettings::freezeWhenInactive, !s.getBoolValue(NOESettings::freezeWhenInactive, false)); },
    };
    for (int begin = 0; begin < 3; ++begin)
        for (const auto& step : steps)
        {
            TempFolder temp;
            const auto options = editorOptions(temp.getFile());
            if (begin == 1)
                writeBytes(options.getDefaultFile(), saved.bytes.getData(), saved.bytes.getSize());
            if (begin == 2)
                writeBytes(options.getDefaultFile(), saved.bytes.getData(), saved.bytes.getSize() / 2);
            juce::ApplicationProperties properties;
            properties.setStorageParameters(options);
            auto* settings = NOESettings::openUserSettings(properties);
            step(*settings);
            ASSERT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
            juce::String why;
            EXPECT_TRUE(options.getDefaultFile().existsAsFile());
            EXPECT_TRUE(NOESettings::settingsFileIsSound(options.getDefaultFile(), NOESettings::editorKeys(), &why)) << why;
        }
}

// ---------------------------------------------------------------------------
// A damaged file behind a link: the file the link points to is set aside in
// its own folder, the link stays, and the next save reaches the user's file
// through it. A dangling link is no damage: the save makes its file.
// ---------------------------------------------------------------------------
TEST(SavedFileValues, DamagedFileBehindALinkIsSetAsideBesideItsTargetAndTheLinkStays)
{
    SavedFile saved;
    {
        TempFolder temp;
        saved = saveStandaloneFile(temp.getFile());
    }
    for (const bool dangling : { false, true })
    {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file cut in half");
        TempFolder temp;
        const auto config = temp.getFile().getChildFile("config"), dotfiles = temp.getFile().getChildFile("dotfiles");
        ASSERT_TRUE(config.createDirectory());
        ASSERT_TRUE(dotfiles.createDirectory());
        const auto target = dotfiles.getChildFile("norva.settings");
        const juce::MemoryBlock damaged(saved.bytes.getData(), saved.bytes.getSize() / 2);
        if (!dangling)
            writeBytes(target, damaged.getData(), damaged.getSize());
        const auto link = appOptions(config).getDefaultFile();
        ASSERT_EQ(0, ::symlink("../dotfiles/norva.settings", link.getFullPathName().toRawUTF8()));

        auto processor = std::make_unique<NorvaProcessor>();
        {
            Start start(config, *processor);
            EXPECT_TRUE(link.isSymbolicLink());
            EXPECT_TRUE(keptFiles(config, link.getFileName()).isEmpty());
            const auto kept = keptFiles(dotfiles, target.getFileName());
            if (dangling)
            {
                EXPECT_TRUE(start.notices.isEmpty());
                EXPECT_TRUE(kept.isEmpty());
            }
            else
            {
                ASSERT_EQ(1, kept.size());
                EXPECT_TRUE(contentOf(kept[0]) == damaged);
                ASSERT_EQ(1, start.notices.size());
                EXPECT_TRUE(start.notices[0].contains(kept[0].getFullPathName())) << start.notices[0];
            }
            start.quit();
        }
        EXPECT_TRUE(link.isSymbolicLink());
        EXPECT_TRUE(target.existsAsFile());
        EXPECT_TRUE(NOESettings::settingsFileIsSound(target, NOESettings::standaloneKeys()));
        EXPECT_EQ(1, config.getNumberOfChildFiles(juce::File::findFilesAndDirectories));
        Start next(config, *processor);
        EXPECT_TRUE(next.notices.isEmpty());
        EXPECT_EQ(juce::String("12"), next.settings->getValue("windowX"));
    }
}
