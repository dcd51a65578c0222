#include "ui/editor/NOEEditorSettings.h"

#include "processor/DocumentState.h"
#include "processor/StrictXmlRead.h"
#include "ui/editor/NOESavedFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NOESettings
{
namespace
{
using K = KnownKey;

// The keys are those the code reads and writes; where a key may be absent
// (never written yet) that is said here too.
const KnownKey standaloneTable[] = {
    // The saved state: stored by the window at every quit, before the window
    // position (see "windowX"); a file from a first run cut short by a crash
    // may lack it.
    { NOESavedFiles::stateKey, K::state, 0, 0, nullptr, true },
    // The audio devices: written as a pair whenever the devices change;
    // "audioSetup" is empty while no device was chosen explicitly.
    { "audioSetup", K::deviceSetup, 0, 0, "shouldMuteInput", true },
    { "shouldMuteInput", K::boolean, 0, 0, "audioSetup", true },
    // The window position: written as a pair, only when quitting, after the
    // saved state has been stored, so the position implies the state.
    { "windowX", K::integer, -1000000, 1000000, "windowY", true },
    { "windowY", K::integer, -1000000, 1000000, NOESavedFiles::stateKey, true },
    // The window's own "save state to a file" remembers where; any path.
    { "lastStateFile", K::text },
};

// Each written on its own when the user first changes it ("DidFirstRun" at
// the first standalone start, never by the plug-in), so none implies another;
// a file holds at least one of them. "Appearance" 3 and 4 (the high-contrast
// schemes) are offered by no menu but honoured when the file holds them.
const KnownKey editorTable[] = {
    { appearance, K::integer, 0, 4, nullptr, true },
    { feedbackSpeed, K::integer, 0, 2, nullptr, true },
    { useSoftwareRenderer, K::boolean, 0, 0, nullptr, true },
    { freezeWhenInactive, K::boolean, 0, 0, nullptr, true },
    { didFirstRun, K::boolean, 0, 0, nullptr, true },
};

// A settings file is far smaller; anything larger is not one.
constexpr juce::int64 maxSettingsFileBytes = 64 * 1024 * 1024;

bool fail(juce::String* why, const juce::String& text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

juce::String notWellFormed(const strict_xml_report_t& report)
{
    return "not well-formed XML (" + juce::String(report.fault) + " at byte " + juce::String((juce::int64) report.at) + ")";
}

bool isInteger(const juce::String& v, int low, int high)
{
    auto digits = v.startsWithChar('-') ? v.substring(1) : v;
    if (digits.isEmpty() || digits.length() > 9 || !digits.containsOnly("0123456789"))
        return false;
    const int n = v.getIntValue();
    return n >= low && n <= high;
}

bool valueIsOfKind(const KnownKey& key, const juce::String& value, const juce::XmlElement* element)
{
    if (key.kind == K::deviceSetup)
    {
        if (element != nullptr)
            return element->hasTagName("DEVICESETUP");
        // The saves write it as an element; JUCE reads the same text from the attribute too.
        if (value.isEmpty())
            return true;
        // (The device manager writes no text; JUCE's one-line writer cannot
        // write an element that follows text.)
        const auto parsed = synth_read_xml(value, synth_settings_xml_limits);
        return parsed != nullptr && parsed->hasTagName("DEVICESETUP") && !xmlHoldsText(*parsed);
    }
    if (element != nullptr)
        return false;
    switch (key.kind)
    {
        case K::integer: return isInteger(value, key.low, key.high);
        case K::boolean:
            return value == "0" || value == "1" || value.equalsIgnoreCase("true") || value.equalsIgnoreCase("false");
        case K::state:
        {
            juce::MemoryBlock data;
            return decodeBase64Value(value, data) && data.getSize() > 8 && std::memcmp(data.getData(), "VC2!", 4) == 0;
        }
        case K::text:
        case K::deviceSetup: return true;
    }
    return false;
}

const KnownKey* find(const KeyTable& keys, const juce::String& name)
{
    for (int i = 0; i < keys.count; ++i)
        if (name == keys.keys[i].name)
            return &keys.keys[i];
    return nullptr;
}


// JUCE reads a boolean as its number ("true" as 0): a "true" or "false" the
// judgement accepted becomes the "1" or "0" the program writes, without a
// save of its own (the next save writes it so).
void readBooleansAsTheySay(juce::PropertiesFile& settings, const KeyTable& keys)
{
    const juce::ScopedLock lock(settings.getLock());
    auto& values = settings.getAllProperties();
    for (int i = 0; i < keys.count; ++i)
        if (keys.keys[i].kind == K::boolean && values.containsKey(keys.keys[i].name))
        {
            const auto v = values[keys.keys[i].name];
            if (v.equalsIgnoreCase("true") || v.equalsIgnoreCase("false"))
                values.set(keys.keys[i].name, v.equalsIgnoreCase("true") ? "1" : "0");
        }
}
} // namespace

bool xmlHoldsText(const juce::XmlElement& e)
{
    for (const auto* child : e.getChildIterator())
        if (child->isTextElement() || xmlHoldsText(*child))
            return true;
    return false;
}

std::unique_ptr<juce::XmlElement> xmlValue(const juce::PropertySet& settings, const juce::String& key)
{
    return synth_read_xml(settings.getValue(key), synth_settings_xml_limits);
}

const KeyTable& standaloneKeys()
{
    static const KeyTable table { standaloneTable, (int) std::size(standaloneTable) };
    return table;
}

const KeyTable& editorKeys()
{
    static const KeyTable table { editorTable, (int) std::size(editorTable) };
    return table;
}

const KeyTable& keysFor(const juce::PropertiesFile::Options& options)
{
    return options.filenameSuffix == ".settings" ? standaloneKeys() : editorKeys();
}

juce::String settingsCheckSum(const juce::XmlElement& root)
{
    // 64-bit FNV-1a over each value element in its one-line form, hashed as
    // it is written out (a state value is large: no copy of it is made).
    struct Hash final : juce::OutputStream
    {
        uint64_t h = 0xcbf29ce484222325ull;
        juce::int64 written = 0;
        void add(uint8_t b)
        {
            h ^= b;
            h *= 0x100000001b3ull;
        }
        void flush() override {}
        bool setPosition(juce::int64) override { return false; }
        juce::int64 getPosition() override { return written; }
        bool write(const void* data, size_t n) override
        {
            for (size_t i = 0; i < n; ++i)
                add(static_cast<const uint8_t*>(data)[i]);
            written += (juce::int64) n;
            return true;
        }
    } hash;
    for (const auto* e : root.getChildIterator())
    {
        e->writeTo(hash, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        hash.add('\n');
    }
    return juce::String::toHexString((juce::int64) hash.h).paddedLeft('0', 16);
}

bool settingsTextIsSound(const void* data, size_t size, const KeyTable& keys, juce::String* why)
{
    if (size == 0)
        return fail(why, "empty");
    const auto* bytes = static_cast<const char*>(data);
    // JUCE reads the text up to its first NUL; the program never writes one.
    if (strnlen(bytes, size) != size)
        return fail(why, "a NUL byte");
    // The one judgement of XML, which also finds a file cut short, even
    // inside its last closing tag (JUCE's reader would take it as whole).
    strict_xml_report_t report;
    const auto root = synth_read_xml(std::string_view(bytes, size), synth_settings_xml_limits, &report);
    if (root == nullptr)
        return fail(why, notWellFormed(report));
    if (!root->hasTagName("PROPERTIES"))
        return fail(why, "another root");
    // (Counted: reaching an attribute by its index walks the list.)
    if (root->getNumAttributes() != (root->hasAttribute(checkAttribute) ? 1 : 0))
        return fail(why, "an unknown attribute on the root");
    // The program writes no text between elements; JUCE's writer, which the
    // check sum runs through, cannot even write an element after such text.
    if (xmlHoldsText(*root))
        return fail(why, "text between the values");
    if (root->hasAttribute(checkAttribute) && root->getStringAttribute(checkAttribute) != settingsCheckSum(*root))
        return fail(why, "the check sum does not match");

    std::set<juce::String> names;
    for (const auto* e : root->getChildIterator())
    {
        if (!e->hasTagName("VALUE"))
            return fail(why, "an element that is not a VALUE");
        const auto name = e->getStringAttribute("name");
        if (name.isEmpty())
            return fail(why, "a VALUE without a name");
        if (!names.insert(name).second)
            return fail(why, "\"" + name + "\" twice");
        const bool hasVal = e->hasAttribute("val");
        if (e->getNumAttributes() != 1 + (hasVal ? 1 : 0))
            return fail(why, "an unknown attribute on \"" + name + "\"");
        const auto* element = e->getFirstChildElement();
        // One value: the attribute, or a single element and no text.
        if (hasVal == (element != nullptr) || e->getNumChildElements() > 1
            || (element != nullptr && element->isTextElement()))
            return fail(why, "\"" + name + "\" without one value");
        if (const auto* key = find(keys, name))
            if (!valueIsOfKind(*key, e->getStringAttribute("val"), element))
                return fail(why, "\"" + name + "\" holds a value it cannot take");
    }
    bool marked = false;
    for (int i = 0; i < keys.count; ++i)
    {
        const auto& key = keys.keys[i];
        if (key.writtenWith != nullptr && names.count(key.name) != 0 && names.count(key.writtenWith) == 0)
            return fail(why, "\"" + juce::String(key.writtenWith) + "\" missing beside \"" + key.name + "\"");
        marked = marked || (key.marksASavedFile && names.count(key.name) != 0);
    }
    if (!marked)
        return fail(why, "none of the values a saved file always holds");
    return true;
}

const KeyTable& keysForFile(const juce::File& file)
{
    return file.getFileName().endsWith(".settings") ? standaloneKeys() : editorKeys();
}

bool holdsAKeyOfEverySavedFile(const juce::StringPairArray& values, const KeyTable& keys)
{
    for (int i = 0; i < keys.count; ++i)
        if (keys.keys[i].marksASavedFile && values.getAllKeys().contains(keys.keys[i].name))
            return true;
    return false;
}

void removeWithDependents(juce::PropertySet& settings, const KeyTable& keys, const juce::String& key)
{
    settings.removeValue(key);
    for (bool removed = true; removed;)
    {
        removed = false;
        for (int i = 0; i < keys.count; ++i)
        {
            const auto& k = keys.keys[i];
            if (k.writtenWith != nullptr && settings.containsKey(k.name) && !settings.containsKey(k.writtenWith))
            {
                settings.removeValue(k.name);
                removed = true;
            }
        }
    }
}

namespace
{
enum class Found
{
    sound,
    damaged,
    notRegular,  // a pipe, a device, a socket: never read, left alone
    blocked,     // a folder on the way is a file or a link that leads nowhere, or the file is a link into a
                 // folder that is not there: nothing read, moved or made
    unreachable, // a folder on the way may not be entered: whatever is there was not seen
    refused,     // a regular file this user may not read: kept aside unread, not as damaged
};

// Reads the file at `path` once, without blocking: only a regular file, as
// the opened descriptor says (a name can be swapped for a pipe between a
// check of the name and the open), and no further than a settings file can
// reach. `seen`, when given, receives what was read (nothing, for no file).
Found judgeFile(const juce::File& file, const KeyTable& keys, juce::String* why,
                NOESavedFiles::FileSeen* seen = nullptr)
{
    const auto path = file.getFullPathName();
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        if (NOESavedFiles::blockerOnTheWay(file) != juce::File() || NOESavedFiles::leadsNowhere(file))
            return fail(why, "a folder on the way is not one"), Found::blocked;
        struct stat info;
        if (::stat(path.toRawUTF8(), &info) != 0)
        {
            if (errno == EACCES && NOESavedFiles::closedOnTheWay(file) != juce::File())
                return fail(why, "a folder on the way may not be entered"), Found::unreachable;
            return error == ENOENT && !file.exists() ? Found::sound : (fail(why, "unreadable"), Found::damaged);
        }
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            return fail(why, "not a regular file"), Found::notRegular;
        if (error == EACCES && S_ISREG(info.st_mode))
            return fail(why, "no permission to read it"), Found::refused;
        return fail(why, "unreadable"), Found::damaged;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return fail(why, "unreadable"), Found::damaged;
    if (S_ISDIR(info.st_mode))
        return fail(why, "not a file"), Found::damaged;
    if (!S_ISREG(info.st_mode))
        return fail(why, "not a regular file"), Found::notRegular;
    if (info.st_size > maxSettingsFileBytes)
        return fail(why, "too large"), Found::damaged;
    // Read to the end, or until the file proves longer than the limit (it
    // may grow while it is read).
    juce::MemoryBlock data((size_t) info.st_size + 1);
    size_t size = 0;
    for (;;)
    {
        if (size == data.getSize())
        {
            if ((juce::int64) size > maxSettingsFileBytes)
                return fail(why, "too large"), Found::damaged;
            data.setSize(std::min<size_t>(size * 2 + 4096, (size_t) maxSettingsFileBytes + 1));
        }
        const ssize_t n = ::read(fd, static_cast<char*>(data.getData()) + size, data.getSize() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(why, "unreadable"), Found::damaged;
        if (n == 0)
            break;
        size += (size_t) n;
    }
    if (!settingsTextIsSound(data.getData(), size, keys, why))
        return Found::damaged;
    if (seen != nullptr)
        *seen = NOESavedFiles::seenOf(fd, data.getData(), size);
    return Found::sound;
}
} // namespace

bool readsBackAsWritten(const void* data, size_t size, const KeyTable& keys, juce::String* why)
{
    if ((juce::int64) size > maxSettingsFileBytes)
        return fail(why, "it would be " + juce::String((juce::int64) size) + " bytes, more than the "
                             + juce::String(maxSettingsFileBytes) + " (64 MB) that Norva V reads");
    juce::String fault;
    if (!settingsTextIsSound(data, size, keys, &fault))
        return fail(why, "it would hold more than Norva V reads (" + fault + ")");
    return true;
}

bool settingsFileIsSound(const juce::File& file, const KeyTable& keys, juce::String* why)
{
    return judgeFile(file, keys, why) == Found::sound;
}

bool decodeBase64Value(const juce::String& value, juce::MemoryBlock& data)
{
    // The size in bytes, '.', then a character of JUCE's table for each six bits.
    const char* text = value.toRawUTF8();
    const size_t length = value.getNumBytesAsUTF8();
    size_t dot = 0;
    juce::int64 size = 0;
    for (; dot < length && text[dot] >= '0' && text[dot] <= '9'; ++dot)
        if ((size = size * 10 + (text[dot] - '0')) > maxSettingsFileBytes)
            return false;
    if (dot == 0 || dot == length || text[dot] != '.' || length - dot - 1 != (size_t) ((size * 8 + 5) / 6))
        return false;
    for (size_t i = dot + 1; i < length; ++i)
    {
        const char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.'))
            return false;
    }
    return data.fromBase64Encoding(value) && (juce::int64) data.getSize() == size;
}

bool settingsFileIsReadable(const juce::File& file)
{
    return settingsFileIsSound(file, editorKeys());
}

juce::PropertiesFile* openUserSettings(juce::ApplicationProperties& properties, std::optional<juce::File>* keptAs)
{
    const auto& options = properties.getStorageParameters();
    if (options.applicationName.isEmpty())
        return properties.getUserSettings();
    const auto file = options.getDefaultFile();
    NOESavedFiles::removeStaleTemporaryFiles(file);
    // A damaged file already known (left in place) is not judged again.
    if (NOESavedFiles::isKeptInPlace(file))
        return properties.getUserSettings();
    const auto& keys = keysFor(options);
    NOESavedFiles::FileSeen seen;
    const auto found = judgeFile(file, keys, nullptr, &seen);
    if (found == Found::sound)
    {
        // What a save may write over: this, and nothing else.
        NOESavedFiles::noteSeen(file, seen);
        auto* settings = properties.getUserSettings();
        readBooleansAsTheySay(*settings, keys);
        return settings;
    }

    // Anything but a regular file is left alone (a pipe would block the
    // start, a device would never end), and so is a path through a file or
    // a link that leads nowhere (a drive not mounted: the edits stay in
    // memory until the user decides) and a folder it may not enter; a
    // damaged file is moved aside.
    const bool leftAlone = found == Found::notRegular || found == Found::blocked || found == Found::unreachable;
    const auto kept = leftAlone                ? juce::File()
                      : found == Found::refused ? NOESavedFiles::keepUnreadAside(file)
                                                : NOESavedFiles::keepAside(file);
    if (found == Found::blocked)
        NOESavedFiles::noteBlockedAtStart(file);
    // Unseen: whatever a save finds there was not read by this run.
    if (found == Found::unreachable)
        NOESavedFiles::noteUnread(file);
    else
        NOESavedFiles::noteSeen(file, {});
    if (keptAs != nullptr)
        *keptAs = kept;
    struct stat info;
    if (kept == juce::File() && !(::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode)))
    {
        // Left in place and never read by JUCE (its reader would meet what
        // the judgement refused): the settings read a stand-in that cannot
        // exist; the saves go to the file itself (see NOESavedFiles::fileOf).
        auto standIn = options;
        standIn.folderName = NOESavedFiles::standInFor(file).getParentDirectory().getFullPathName();
        properties.setStorageParameters(standIn);
        jassert(properties.getStorageParameters().getDefaultFile() == NOESavedFiles::standInFor(file));
    }
    auto* settings = properties.getUserSettings();
    // Left in place: none of its values is used (as when it is moved), and
    // nothing is to be written until something changes.
    if (kept == juce::File())
    {
        const juce::ScopedLock lock(settings->getLock());
        settings->getAllProperties().clear();
        settings->setNeedsToBeSaved(false);
    }
    return settings;
}
} // namespace NOESettings
