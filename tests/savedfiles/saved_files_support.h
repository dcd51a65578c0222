#pragma once
// Helpers of the saved-files tests: the program's two settings files written
// as it writes them, a start-up as the application runs it (judgement,
// restore, the check of the restored state), and the bytes of files.
#include "processor/NorvaProcessor.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace saved_files_test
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

// Lowers the largest file this process may write (root included), so that a
// write past it fails (EFBIG) as on a full disk, while it lives.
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

// The standalone application's settings file, in a folder of the test's own.
inline juce::PropertiesFile::Options appOptions(const juce::File& folder)
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Norva V";
    o.filenameSuffix = ".settings";
    o.folderName = folder.getFullPathName();
    return o;
}

inline juce::String stateOf(NorvaProcessor& p)
{
    juce::MemoryBlock data;
    p.getStateInformation(data);
    return data.toBase64Encoding();
}

// What the standalone wrapper does with the value at start-up.
inline void restoreAsTheWrapperDoes(juce::PropertiesFile& settings, NorvaProcessor& p)
{
    juce::MemoryBlock data;
    if (data.fromBase64Encoding(settings.getValue(stateKey)) && data.getSize() > 0)
        p.setStateInformation(data.getData(), (int) data.getSize());
}

// The start-up of the application, up to the alert's text. The application
// keeps the state as restored in place of a damaged one; `keepRestored`
// false takes checkRestoredState's own way (the state dropped).
struct Start
{
    Start(const juce::File& folder, NorvaProcessor& p, bool keepRestored = true) : processor(&p)
    {
        properties.setStorageParameters(appOptions(folder));
        std::optional<juce::File> kept;
        settings = NOESettings::openUserSettings(properties, &kept);
        restoreAsTheWrapperDoes(*settings, *processor);
        if (kept)
            notices.add(NOESavedFiles::stateUnreadable(NOESavedFiles::fileOf(*settings), *kept));
        std::function<juce::String()> restored;
        if (keepRestored)
            restored = [this] { return stateOf(*processor); };
        notices.add(NOESavedFiles::checkRestoredState(*settings, processor->lastRestoreReport, restored));
        notices.removeEmptyStrings();
    }

    // A normal quit: the wrapper stores the state, the file is saved.
    void quit()
    {
        settings->setValue(stateKey, stateOf(*processor));
        settings->setValue("windowX", 12);
        settings->setValue("windowY", 34);
        ASSERT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
        properties.closeFiles();
    }

    juce::ApplicationProperties properties;
    juce::PropertiesFile* settings = nullptr;
    NorvaProcessor* processor;
    juce::StringArray notices;
};

inline bool sameDocument(const synth_document_t& a, const synth_document_t& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline juce::Array<juce::File> keptFiles(const juce::File& folder, const juce::String& name)
{
    return folder.findChildFiles(juce::File::findFilesAndDirectories, false, name + ".unreadable-*");
}

// Bytes of a file, or of every file in a folder (name and content).
inline juce::MemoryBlock contentOf(const juce::File& f)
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

// The file as an earlier version wrote it: no check sum on the root.
inline juce::MemoryBlock withoutCheckSum(const juce::MemoryBlock& m)
{
    const auto s = m.toString();
    const int at = s.indexOf(" check=\"");
    EXPECT_GE(at, 0);
    const auto text = s.substring(0, at) + s.substring(s.indexOf(at + 8, "\"") + 1);
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The state value of a settings file's text: its offset and length.
inline juce::Range<int> stateValueIn(const juce::MemoryBlock& text)
{
    const juce::String s = text.toString();
    const int name = s.indexOf("name=\"filterState\"");
    const int start = s.indexOf(name, "val=\"") + 5;
    return { start, s.indexOf(start, "\"") };
}

inline void writeBytes(const juce::File& f, const void* data, size_t size)
{
    f.deleteRecursively();
    ASSERT_TRUE(size == 0 ? f.create().wasOk() : f.replaceWithData(data, size));
}

inline juce::PropertiesFile::Options editorOptions(const juce::File& folder)
{
    juce::PropertiesFile::Options o;
    o.applicationName = "NorvaV";
    o.filenameSuffix = ".xml";
    o.folderName = folder.getFullPathName();
    return o;
}

// A file as the program saved it, and what it holds.
struct SavedFile
{
    juce::MemoryBlock bytes;
    juce::StringPairArray values;
    std::unique_ptr<synth_document_t> document; // the standalone file's
};

// The standalone file of a user: all 200 slots their own, tempo 133, a
// tuning, the devices, the window position, and a key of a newer version.
inline SavedFile saveStandaloneFile(const juce::File& folder)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(folder));
    auto p = std::make_unique<NorvaProcessor>();
    p->document.internalClockTempo = 133;
    p->document.masterVolume = 190;
    p->document.tunings[1].note[61] = 62;
    std::memset(p->document.tunings[1].name, 0, sizeof p->document.tunings[1].name);
    std::memcpy(p->document.tunings[1].name, "Mine", 4);
    for (int k = 0; k < SYNTH_BANK_SIZE; ++k)
        EXPECT_TRUE(synth_store_program_name("Slot " + juce::String(k), p->document.bank[k].name()));
    auto* settings = properties.getUserSettings();
    settings->setValue(stateKey, stateOf(*p));
    settings->setValue("shouldMuteInput", true);
    // The devices as JUCE's device manager stores them.
    auto setup = std::make_unique<juce::XmlElement>("DEVICESETUP");
    setup->setAttribute("deviceType", "ALSA");
    setup->setAttribute("audioOutputDeviceName", "Built-in Audio Analog Stereo");
    setup->setAttribute("audioInputDeviceName", "Built-in Audio Analog Stereo");
    setup->setAttribute("audioDeviceRate", 48000.0);
    setup->setAttribute("audioDeviceBufferSize", 256);
    setup->createNewChildElement("MIDIINPUT")->setAttribute("identifier", "hw:1,0,0");
    settings->setValue("audioSetup", setup.get());
    settings->setValue("windowX", 40);
    settings->setValue("windowY", -20);
    settings->setValue("lastStateFile", juce::String(juce::CharPointer_UTF8("/home/me/\xc3\xa9t\xc3\xa9 & \"more\"/state.bin")));
    settings->setValue("keyOfANewerVersion", "kept as it is");
    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    SavedFile saved;
    saved.bytes = contentOf(settings->getFile());
    saved.values = settings->getAllProperties();
    saved.document = std::make_unique<synth_document_t>(p->document);
    return saved;
}

inline SavedFile saveEditorFile(const juce::File& folder)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters(editorOptions(folder));
    auto* settings = properties.getUserSettings();
    settings->setValue(NOESettings::appearance, 2);
    settings->setValue(NOESettings::feedbackSpeed, 1);
    settings->setValue(NOESettings::useSoftwareRenderer, true);
    settings->setValue(NOESettings::freezeWhenInactive, false);
    settings->setValue(NOESettings::didFirstRun, true);
    settings->setValue("KeyOfANewerVersion", "kept as it is");
    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    SavedFile saved;
    saved.bytes = contentOf(settings->getFile());
    saved.values = settings->getAllProperties();
    return saved;
}

inline juce::MemoryBlock replaced(const juce::MemoryBlock& m, const juce::String& what, const juce::String& with)
{
    const auto s = m.toString();
    EXPECT_TRUE(s.contains(what)) << what;
    const int at = s.indexOf(what);
    const auto text = s.substring(0, at) + with + s.substring(at + what.length());
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

struct Outcome
{
    bool keptAndReported = false;
    bool restoredExactly = false;
    juce::String notice;
};

inline Outcome startStandalone(const juce::File& folder, const juce::MemoryBlock& bytes, const SavedFile& saved)
{
    Outcome o;
    const auto file = appOptions(folder).getDefaultFile();
    writeBytes(file, bytes.getData(), bytes.getSize());
    auto processor = std::make_unique<NorvaProcessor>();
    Start start(folder, *processor);
    const auto kept = keptFiles(folder, file.getFileName());
    o.notice = start.notices.joinIntoString("|");
    if (start.notices.isEmpty())
        o.restoredExactly = kept.isEmpty() && sameDocument(*saved.document, processor->document)
                            && start.settings->getAllProperties() == saved.values;
    else
    {
        o.keptAndReported = start.notices.size() == 1 && kept.size() == 1 && contentOf(kept[0]) == bytes
                            && start.notices[0].contains(kept[0].getFullPathName());
        start.quit();
        o.keptAndReported = o.keptAndReported && contentOf(kept[0]) == bytes;
    }
    return o;
}

inline Outcome startEditor(const juce::File& folder, const juce::MemoryBlock& bytes, const SavedFile& saved)
{
    Outcome o;
    const auto file = editorOptions(folder).getDefaultFile();
    writeBytes(file, bytes.getData(), bytes.getSize());
    juce::ApplicationProperties properties;
    properties.setStorageParameters(editorOptions(folder));
    std::optional<juce::File> kept;
    auto* settings = NOESettings::openUserSettings(properties, &kept);
    const auto keptNow = keptFiles(folder, file.getFileName());
    if (!kept)
        o.restoredExactly = keptNow.isEmpty() && settings->getAllProperties() == saved.values;
    else
    {
        o.notice = NOESavedFiles::settingsUnreadable(file, *kept);
        o.keptAndReported = keptNow.size() == 1 && *kept == keptNow[0] && contentOf(keptNow[0]) == bytes
                            && settings->getAllProperties().size() == 0;
        settings->setValue(NOESettings::didFirstRun, true);
        o.keptAndReported = o.keptAndReported && NOESavedFiles::saveIfNeeded(*settings).wasOk()
                            && contentOf(keptNow[0]) == bytes;
    }
    return o;
}
// The file with another state value; a state value of the given XML, in the
// processor's binary wrapper.
inline juce::MemoryBlock withState(const juce::MemoryBlock& file, const juce::MemoryBlock& state)
{
    const juce::String s = file.toString();
    const auto r = stateValueIn(file);
    const auto text = s.substring(0, r.getStart()) + state.toBase64Encoding() + s.substring(r.getEnd());
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

inline juce::MemoryBlock wrapState(const juce::String& xml)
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
} // namespace saved_files_test
