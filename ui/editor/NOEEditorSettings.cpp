#include "ui/editor/NOEEditorSettings.h"

#include "processor/DocumentState.h"
#include "ui/editor/NOESavedFiles.h"

#include <cstring>
#include <iterator>
#include <set>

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
    { NOESavedFiles::stateKey, K::state },
    // The audio devices: written as a pair whenever the devices change;
    // "audioSetup" is empty while no device was chosen explicitly.
    { "audioSetup", K::deviceSetup, 0, 0, "shouldMuteInput" },
    { "shouldMuteInput", K::boolean, 0, 0, "audioSetup" },
    // The window position: written as a pair, only when quitting, after the
    // saved state has been stored, so the position implies the state.
    { "windowX", K::integer, -1000000, 1000000, "windowY" },
    { "windowY", K::integer, -1000000, 1000000, NOESavedFiles::stateKey },
    // The window's own "save state to a file" remembers where; any path.
    { "lastStateFile", K::text },
};

// Each written on its own when the user first changes it ("DidFirstRun" at
// the first standalone start, never by the plug-in), so none implies another.
const KnownKey editorTable[] = {
    { appearance, K::integer, 0, 2 },
    { feedbackSpeed, K::integer, 0, 2 },
    { useSoftwareRenderer, K::boolean },
    { freezeWhenInactive, K::boolean },
    { didFirstRun, K::boolean },
};

// A settings file is far smaller; anything larger is not one.
constexpr juce::int64 maxSettingsFileBytes = 64 * 1024 * 1024;

bool fail(juce::String* why, const juce::String& text)
{
    if (why != nullptr)
        *why = text;
    return false;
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
        // Whole (JUCE's reader takes an element cut short), and safe to read.
        const auto text = value.trim();
        if (!(text.endsWith("/>") || text.endsWith("</DEVICESETUP>")) || !synth_xml_text_is_safe(value.toStdString()))
            return false;
        const auto parsed = juce::parseXML(value);
        return parsed != nullptr && parsed->hasTagName("DEVICESETUP");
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
            return data.fromBase64Encoding(value) && data.getSize() > 8 && std::memcmp(data.getData(), "VC2!", 4) == 0;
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
} // namespace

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
    // 64-bit FNV-1a over each value element in its one-line form.
    uint64_t h = 0xcbf29ce484222325ull;
    for (const auto* e : root.getChildIterator())
    {
        const auto text = e->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()) + "\n";
        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            h ^= (uint8_t) *p;
            h *= 0x100000001b3ull;
        }
    }
    return juce::String::toHexString((juce::int64) h).paddedLeft('0', 16);
}

bool settingsTextIsSound(const void* data, size_t size, const KeyTable& keys, juce::String* why)
{
    if (size == 0)
        return fail(why, "empty");
    const auto* bytes = static_cast<const char*>(data);
    // JUCE reads the text up to its first NUL; the program never writes one.
    if (strnlen(bytes, size) != size)
        return fail(why, "a NUL byte");
    const std::string_view text(bytes, size);
    if (!synth_xml_text_is_safe(text))
        return fail(why, "text JUCE's XML reader cannot take");
    // JUCE's reader takes a file cut inside its last closing tag as whole;
    // the file the program writes always ends with that tag.
    const auto whole = juce::String::fromUTF8(bytes, (int) size).trimEnd();
    const bool emptyRoot = whole.endsWith("/>") && whole.substring(whole.lastIndexOfChar('<')).startsWith("<PROPERTIES");
    if (!whole.endsWith("</PROPERTIES>") && !emptyRoot)
        return fail(why, "cut short");
    juce::XmlDocument parser(whole);
    const auto root = parser.getDocumentElement();
    if (root == nullptr)
        return fail(why, "not XML: " + parser.getLastParseError());
    if (!root->hasTagName("PROPERTIES"))
        return fail(why, "another root");
    for (int i = 0; i < root->getNumAttributes(); ++i)
        if (root->getAttributeName(i) != checkAttribute)
            return fail(why, "an unknown attribute on the root");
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
        for (int i = 0; i < e->getNumAttributes(); ++i)
            if (e->getAttributeName(i) != "name" && e->getAttributeName(i) != "val")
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
    for (int i = 0; i < keys.count; ++i)
    {
        const auto& key = keys.keys[i];
        if (key.writtenWith != nullptr && names.count(key.name) != 0 && names.count(key.writtenWith) == 0)
            return fail(why, "\"" + juce::String(key.writtenWith) + "\" missing beside \"" + key.name + "\"");
    }
    return true;
}

bool settingsFileIsSound(const juce::File& file, const KeyTable& keys, juce::String* why)
{
    if (!file.exists())
        return true;
    if (!file.existsAsFile())
        return fail(why, "not a file");
    if (file.getSize() > maxSettingsFileBytes)
        return fail(why, "too large");
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return fail(why, "unreadable");
    return settingsTextIsSound(data.getData(), data.getSize(), keys, why);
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
    if (NOESavedFiles::isKeptInPlace(file) || settingsFileIsSound(file, keysFor(options)))
        return properties.getUserSettings();

    const auto kept = NOESavedFiles::keepAside(file);
    if (keptAs != nullptr)
        *keptAs = kept;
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
