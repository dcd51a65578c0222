#pragma once
// The editor's keys in the user settings file, their defaults, the feedback
// rate they choose, the known keys of both settings files with the values
// they may hold, and the guarded opening of the files.
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace NOESettings
{
inline constexpr const char* appearance = "Appearance";                  // int, 0 automatic
inline constexpr const char* feedbackSpeed = "FeedbackSpeed";            // int, 0 real time
inline constexpr const char* useSoftwareRenderer = "UseSoftwareRenderer"; // bool, false
inline constexpr const char* freezeWhenInactive = "FeedbackFreezeWhenInactive"; // bool, false
inline constexpr const char* didFirstRun = "DidFirstRun";               // bool, false

// Feedback tick period for a "FeedbackSpeed" value: 30 ms for 0, 100 ms for
// any other value below 2, 0 (off) for 2 or more.
constexpr int feedbackIntervalMs(int speed)
{
    return speed == 0 ? 30 : (speed < 2 ? 100 : 0);
}

// A key a settings file may hold and the values it takes.
struct KnownKey
{
    enum Kind
    {
        integer,      // decimal, from `low` to `high`
        boolean,      // "0" / "1" (or "true" / "false")
        state,        // the saved state: base64 of the "VC2!" wrapper
        deviceSetup,  // empty, or a DEVICESETUP element (or its text)
        text,         // anything
    };
    const char* name;
    Kind kind;
    int low = 0, high = 0;
    // Another key always written with this one, in the same save: when this
    // key is there and that one is not, the file is damaged.
    const char* writtenWith = nullptr;
    // Every file the program writes holds at least one key marked so; a
    // file holding none (a root read as empty) is damaged.
    bool marksASavedFile = false;
};

struct KeyTable
{
    const KnownKey* keys;
    int count;
};

// The standalone window's file (devices, window position, saved state) and
// the editor's file.
const KeyTable& standaloneKeys();
const KeyTable& editorKeys();
// The table for the settings file these options name (".settings": the
// standalone window's).
const KeyTable& keysFor(const juce::PropertiesFile::Options& options);

// Whether a settings file's text is one the program wrote, whole and with
// values it can use: JUCE's XML properties form, a PROPERTIES root holding
// VALUE elements only, each with a name and one value (an attribute or one
// element), no name twice, known keys with values of their kind and range,
// keys written together all there, at least one of the keys every saved file
// holds, and the check sum (when the file has one) matching. The text must
// be well-formed XML as a strict reader takes it (JUCE's own reader is
// lenient: an attribute value without its quotes silently ends the root's
// attributes and drops every value). A value under an unknown key is
// accepted as it is. `why`, when given, receives the first fault found.
bool settingsTextIsSound(const void* data, size_t size, const KeyTable& keys, juce::String* why = nullptr);

// Whether the text a save would write is one the next start takes: no
// larger than a settings file may be, and sound as above. `why`, when given,
// receives the limit it passes, in the user's words.
bool readsBackAsWritten(const void* data, size_t size, const KeyTable& keys, juce::String* why = nullptr);

// The same for a file: no file at all is sound (a first start); a folder, an
// unreadable file, one too large to be a settings file, and anything but a
// regular file (a pipe, a device; never read) is not.
bool settingsFileIsSound(const juce::File& file, const KeyTable& keys, juce::String* why = nullptr);

// Decodes a value JUCE's MemoryBlock wrote as "<size>.<base64>" when the
// size it declares is the size its characters hold (checked before anything
// is allocated) and every character is of JUCE's table.
bool decodeBase64Value(const juce::String& value, juce::MemoryBlock& data);
// settingsFileIsSound with the editor's keys.
bool settingsFileIsReadable(const juce::File& file);

// Whether an element below `e` is text. Recursive: for trees of a bounded
// depth (see strict_xml_limits_t).
bool xmlHoldsText(const juce::XmlElement& e);

// The XML a value holds, read through the one judgement of XML within a
// settings file's limits; nullptr when it holds none the judgement takes.
std::unique_ptr<juce::XmlElement> xmlValue(const juce::PropertySet& settings, const juce::String& key);

// The table of the settings file at `file` (a ".settings" file is the
// standalone window's).
const KeyTable& keysForFile(const juce::File& file);

// Whether `values` hold at least one of the keys every saved file holds.
bool holdsAKeyOfEverySavedFile(const juce::StringPairArray& values, const KeyTable& keys);

// Removes `key` from `settings`, and with it every key that is only ever
// written with one that is now missing, so that the values left are ones
// the judgement accepts.
void removeWithDependents(juce::PropertySet& settings, const KeyTable& keys, const juce::String& key);

// The check sum the save stores on the root: it covers every value element
// as read back, so that any change of a name or a value after the save is
// seen, even one that leaves a valid value.
inline constexpr const char* checkAttribute = "check";
juce::String settingsCheckSum(const juce::XmlElement& root);

// Opens the user settings of `properties`. A settings file that is not sound
// is moved aside unchanged before JUCE reads it, so the settings start from
// defaults and the damaged file is never written over; when it cannot be
// moved it stays where it is, the settings still start from defaults, and the
// saves move it aside first or do not write (see NOESavedFiles::keepAside).
// The program's own temporary files that a save killed part way left beside
// the file are removed. `keptAs`, when given, is set to where a file was moved
// (File() when it could not be moved) and left alone when nothing was.
// A boolean written "true" or "false" (any case, a hand edit) is read as it
// says: the value in memory becomes "1" or "0", as every reader takes them.
// Each call judges the file again: an owner calls it once, when it opens
// the file, and keeps the result (later reads come from memory).
// Anything but a regular file there (a pipe, a link to a device) is left
// alone: the settings start from defaults, `keptAs` is set to File() and the
// saves do not write in its place. Neither it nor a damaged file left in
// place is ever read by JUCE: the settings' getFile() is then a stand-in
// (NOESavedFiles::fileOf names the real file).
// Returns the settings file (never null while the storage parameters are set).
juce::PropertiesFile* openUserSettings(juce::ApplicationProperties& properties,
                                       std::optional<juce::File>* keptAs = nullptr);
} // namespace NOESettings
