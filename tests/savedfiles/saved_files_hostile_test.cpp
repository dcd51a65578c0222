// Settings files made to break the start: a closing tag where the root should
// be, XML nested far deeper than the program writes (in the state, in a
// value's text), a value declaring another size than it holds, references
// that would make the reading quadratic, and things other than a regular
// file at a settings file's name. Each start ends with the file set aside
// and named, or (not a regular file) left alone and named; none crashes,
// blocks or reads without end.
#include "processor/StrictXmlRead.h"
#include "savedfiles/saved_files_support.h"
#include "support/repeated_text.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace saved_files_test;

namespace
{
using norva::test::repeated;

// `open` start tags, then as many closing tags.
std::string nested(size_t depth, const std::string& tag = "a")
{
    return repeated("<" + tag + ">", depth) + repeated("</" + tag + ">", depth);
}

juce::MemoryBlock bytesOf(const juce::String& s)
{
    return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
}

juce::MemoryBlock bytesOf(const std::string& s)
{
    return { s.data(), s.size() };
}

// The saved file's values with `key` = `value`, written as the program writes
// a file (a check sum that matches): only the value itself is wrong.
juce::MemoryBlock savedWith(const SavedFile& saved, const juce::String& key, const juce::String& value)
{
    auto values = saved.values;
    values.set(key, value);
    return NOESavedFiles::settingsFileText(values);
}

// A root of `n` distinct attributes.
std::string manyAttributes(int n)
{
    std::string a = "<PROPERTIES";
    for (int i = 0; i < n; ++i)
        a += " n" + std::to_string(i) + "=\"\"";
    return a + "/>";
}

// The state value of a saved file with its size prefix replaced.
juce::String withPrefix(const juce::String& state, const juce::String& prefix)
{
    return prefix + state.fromFirstOccurrenceOf(".", false, false);
}
} // namespace

// ---------------------------------------------------------------------------
// The judgement's own readers
// ---------------------------------------------------------------------------

TEST(SavedFilesHostile, StrictReaderTakesNoClosingTagForARoot)
{
    const char* const texts[] = {
        "</PROPERTIES>",
        "</xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>",
        "</a><PROPERTIES/>",
        "</ PROPERTIES>",
        "</>",
        "</",
        "<?xml version=\"1.0\"?></PROPERTIES>",
        "  </PROPERTIES>  ",
        "<PROPERTIES></PROPERTIES></PROPERTIES>",
    };
    for (const char* text : texts)
    {
        strict_xml_report_t report;
        EXPECT_FALSE(strict_xml_scan(text, synth_settings_xml_limits, &report)) << text;
        EXPECT_NE(nullptr, report.fault) << text;
        for (const auto* keys : { &NOESettings::standaloneKeys(), &NOESettings::editorKeys() })
            EXPECT_FALSE(NOESettings::settingsTextIsSound(text, std::strlen(text), *keys)) << text;
    }
}

TEST(SavedFilesHostile, StrictReaderFindsAnAttributeTwiceAmongMany)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool wellFormed;
    };
    // (Within the limit of distinct names.)
    std::string many = "<a";
    for (int i = 0; i < 4000; ++i)
        many += " n" + std::to_string(i) + "=\"\"";
    const Case cases[] = {
        { "two distinct", "<a x=\"1\" y=\"2\"/>", true },
        { "twice, adjacent", "<a x=\"1\" x=\"2\"/>", false },
        { "twice, apart", "<a x=\"1\" y=\"2\" z=\"3\" x=\"4\"/>", false },
        { "twice in a child", "<r><a y=\"1\" y=\"1\"></a></r>", false },
        { "the same on two elements", "<r x=\"1\"><a x=\"1\"/></r>", true },
        { "4000 distinct", many + "/>", true },
        { "4000 and the first again", many + " n0=\"\"/>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.wellFormed, strict_xml_scan(c.text, synth_settings_xml_limits)) << c.name;
}

TEST(SavedFilesHostile, AValuesDeclaredSizeMustBeWhatItHolds)
{
    juce::MemoryBlock data;
    for (int size : { 0, 1, 2, 3, 4, 5, 6, 100, 1001 })
    {
        juce::MemoryBlock block((size_t) size);
        for (int i = 0; i < size; ++i)
            block[(size_t) i] = (char) (i * 37 + 11);
        const auto text = block.toBase64Encoding();
        ASSERT_TRUE(NOESettings::decodeBase64Value(text, data)) << text;
        // Compared by hand: JUCE's operator== hands an empty block's null pointer to memcmp.
        ASSERT_EQ(data.getSize(), block.getSize()) << text;
        EXPECT_TRUE(size == 0 || std::memcmp(data.getData(), block.getData(), block.getSize()) == 0) << text;
        const auto body = text.fromFirstOccurrenceOf(".", false, false);
        const juce::String bads[] = { "-1." + body, "2000000000." + body, "99999999999." + body,
                                      juce::String(size + 1) + "." + body, juce::String(size + 3) + "." + body,
                                      "+" + text, " " + text, "." + body, text + "A", text + "=", text + " ",
                                      text.replaceCharacter('.', ',') };
        for (const auto& bad : bads)
        {
            if (bad != text)
            {
                EXPECT_FALSE(NOESettings::decodeBase64Value(bad, data)) << bad;
            }
        }
        if (size > 0)
        {
            EXPECT_FALSE(NOESettings::decodeBase64Value(text.dropLastCharacters(1), data)) << text;
        }
    }
    for (const char* bad : { "", ".", "1", "12", "0x1.A", "1.\xc3\xa9", "1.A\nB" })
        EXPECT_FALSE(NOESettings::decodeBase64Value(juce::String::fromUTF8(bad), data)) << bad;
}

// ---------------------------------------------------------------------------
// Whole starts on files made to crash them
// ---------------------------------------------------------------------------

TEST(SavedFilesHostile, EveryHostileFileIsSetAsideAndNamed)
{
    TempFolder source;
    const auto s = saveStandaloneFile(source.getFile());
    const auto e = saveEditorFile(source.getFile().getChildFile("editor"));
    const auto state = s.values[stateKey];
    const auto deepState = [](size_t depth) {
        juce::MemoryBlock m = wrapState("<State>" + juce::String(nested(depth)) + "</State>");
        return m.toBase64Encoding();
    };
    const juce::String deepSetup = "<DEVICESETUP deviceType=\"ALSA\">" + juce::String(nested(30000)) + "</DEVICESETUP>";
    const auto secondByte = [](juce::MemoryBlock m) {
        m[1] = '/';
        return m;
    };
    struct Case
    {
        const char* name;
        bool standalone;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "S with </xml", true, secondByte(s.bytes) },
        { "E with </xml", false, secondByte(e.bytes) },
        { "S holding </PROPERTIES>", true, bytesOf(juce::String("</PROPERTIES>")) },
        { "E holding </PROPERTIES>", false, bytesOf(juce::String("</PROPERTIES>")) },
        { "a state nested 30,000 deep", true, savedWith(s, stateKey, deepState(30000)) },
        { "a state nested one deeper than the limit", true, savedWith(s, stateKey, deepState(synth_state_xml_limits.maxDepth)) },
        { "the devices nested 30,000 deep as text", true, savedWith(s, "audioSetup", deepSetup) },
        { "the devices as text, holding text before an element", true,
          savedWith(s, "audioSetup", "<DEVICESETUP deviceType=\"ALSA\">x<a><b/></a></DEVICESETUP>") },
        { "a state sized -1", true, savedWith(s, stateKey, withPrefix(state, "-1.")) },
        { "a state sized 2000000000", true, savedWith(s, stateKey, withPrefix(state, "2000000000.")) },
        { "a state sized 99999999999", true, savedWith(s, stateKey, withPrefix(state, "99999999999.")) },
        { "a state a byte larger than it holds", true,
          savedWith(s, stateKey, withPrefix(state, juce::String(state.upToFirstOccurrenceOf(".", false, false).getLargeIntValue() + 3) + ".")) },
        { "a state declaring -1 in the file as written", true,
          replaced(s.bytes, "val=\"" + state.upToFirstOccurrenceOf(".", true, false), "val=\"-1.") },
        { "a value of 400,000 references", true, savedWith(s, "keyOfANewerVersion", juce::String(repeated("<", 400000))) },
        { "the editor's file with 200,000 attributes", false, bytesOf(manyAttributes(200000)) },
        { "20,000 empty elements in the root", false,
          bytesOf("<PROPERTIES>" + juce::String(repeated("<V/>", 20000)) + "</PROPERTIES>") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto o = c.standalone ? startStandalone(temp.getFile(), c.bytes, s) : startEditor(temp.getFile(), c.bytes, e);
        EXPECT_TRUE(o.keptAndReported) << o.notice;
        EXPECT_FALSE(o.restoredExactly);
    }
}

// A newer version's key may hold XML text deeper than JUCE's reader is
// given, or text before an element (which JUCE's one-line writer cannot
// write): it is kept as it is, and the saves write it as text without
// reading it as XML.
TEST(SavedFilesHostile, XmlTextUnderAnUnknownKeyIsKeptAndSavedAsText)
{
    TempFolder source;
    const auto s = saveStandaloneFile(source.getFile());
    for (const auto& value : { juce::String(nested(synth_state_xml_limits.maxDepth + 44)),
                                      juce::String("<a>x<b><c/></b></a>"), juce::String("<a><b>x</b><c><d/></c></a>") })
    {
        SCOPED_TRACE(value.substring(0, 40));
        const auto bytes = savedWith(s, "keyOfANewerVersion", value);
        ASSERT_TRUE(NOESettings::settingsTextIsSound(bytes.getData(), bytes.getSize(), NOESettings::standaloneKeys()));
        TempFolder temp;
        const auto file = appOptions(temp.getFile()).getDefaultFile();
        writeBytes(file, bytes.getData(), bytes.getSize());
        auto processor = std::make_unique<NorvaProcessor>();
        Start start(temp.getFile(), *processor);
        EXPECT_TRUE(start.notices.isEmpty()) << start.notices.joinIntoString("|");
        EXPECT_EQ(value, start.settings->getValue("keyOfANewerVersion"));
        start.quit();
        juce::MemoryBlock written;
        ASSERT_TRUE(file.loadFileAsData(written));
        EXPECT_TRUE(written.toString().contains("val=\"&lt;a&gt;"));
        EXPECT_TRUE(NOESettings::settingsTextIsSound(written.getData(), written.getSize(), NOESettings::standaloneKeys()));
    }
}

// ---------------------------------------------------------------------------
// Not a regular file at a settings file's name
// ---------------------------------------------------------------------------
namespace
{
struct Special
{
    const char* name;
    // Makes the thing at `path` (in a folder of the test's own, `folder`).
    std::function<bool(const std::string& path, const std::string& folder)> make;
    // Whether a save may be tried on it (never on a system device).
    bool saveMayBeTried;
};

bool makeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

const Special specials[] = {
    { "a pipe", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600) == 0; }, true },
    { "a link to a pipe",
      [](const std::string& p, const std::string& folder) {
          const auto pipe = folder + "/elsewhere.pipe";
          return ::mkfifo(pipe.c_str(), 0600) == 0 && ::symlink(pipe.c_str(), p.c_str()) == 0;
      },
      true },
    { "a link to /dev/zero", [](const std::string& p, const std::string&) { return ::symlink("/dev/zero", p.c_str()) == 0; },
      false },
    { "a link to /dev/null", [](const std::string& p, const std::string&) { return ::symlink("/dev/null", p.c_str()) == 0; },
      false },
    { "a socket", [](const std::string& p, const std::string&) { return makeSocket(p); }, true },
};

mode_t typeAt(const juce::File& f)
{
    struct stat info;
    return ::lstat(f.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}
} // namespace

TEST(SavedFilesHostile, NotARegularFileIsLeftAloneAndNamedAndNeverRead)
{
    for (const bool standalone : { true, false })
        for (const auto& special : specials)
        {
            SCOPED_TRACE(std::string(special.name) + (standalone ? " as S" : " as E"));
            TempFolder temp;
            const auto folder = temp.getFile();
            const auto options = standalone ? appOptions(folder) : editorOptions(folder);
            const auto file = options.getDefaultFile();
            ASSERT_TRUE(special.make(file.getFullPathName().toStdString(), folder.getFullPathName().toStdString()));
            const auto type = typeAt(file);
            EXPECT_FALSE(NOESettings::settingsFileIsSound(file, NOESettings::keysForFile(file)));

            // Returns at once (a pipe without a writer would block an open for ever).
            juce::ApplicationProperties properties;
            properties.setStorageParameters(options);
            std::optional<juce::File> kept;
            auto* settings = NOESettings::openUserSettings(properties, &kept);
            ASSERT_NE(nullptr, settings);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(juce::File(), *kept);
            EXPECT_EQ(0, settings->getAllProperties().size());
            EXPECT_EQ(file, NOESavedFiles::fileOf(*settings));
            const auto notice = NOESavedFiles::settingsUnreadable(NOESavedFiles::fileOf(*settings), *kept);
            EXPECT_TRUE(notice.contains("not a regular file")) << notice;
            EXPECT_TRUE(notice.contains(file.getFullPathName())) << notice;
            EXPECT_TRUE(keptFiles(folder, file.getFileName()).isEmpty());

            if (special.saveMayBeTried)
            {
                settings->setValue(standalone ? "shouldMuteInput" : NOESettings::didFirstRun, true);
                const auto result = NOESavedFiles::saveIfNeeded(*settings);
                EXPECT_TRUE(result.failed());
                EXPECT_TRUE(result.getErrorMessage().contains("not a regular file")) << result.getErrorMessage();
            }
            EXPECT_EQ(type, typeAt(file));
            EXPECT_FALSE(typeAt(file.getChildFile(file.getFileName())) != 0);
        }
}

// The whole start of the standalone on a pipe: the state restore finds
// nothing and the alert names the pipe.
TEST(SavedFilesHostile, StandaloneStartOnAPipeNamesItOnce)
{
    TempFolder temp;
    const auto file = appOptions(temp.getFile()).getDefaultFile();
    ASSERT_EQ(0, ::mkfifo(file.getFullPathName().toRawUTF8(), 0600));
    auto processor = std::make_unique<NorvaProcessor>();
    const auto before = std::make_unique<synth_document_t>(processor->document);
    Start start(temp.getFile(), *processor);
    ASSERT_EQ(1, start.notices.size());
    EXPECT_TRUE(start.notices[0].contains("not a regular file")) << start.notices[0];
    EXPECT_TRUE(start.notices[0].contains(file.getFullPathName())) << start.notices[0];
    EXPECT_TRUE(sameDocument(*before, processor->document));
    EXPECT_EQ(S_IFIFO, typeAt(file));
}
