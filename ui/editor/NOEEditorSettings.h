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
// keys written together all there, and the check sum (when the file has one)
// matching. A value under an unknown key is accepted as it is. `why`, when
// given, receives the first fault found.
bool settingsTextIsSound(const void* data, size_t size, const KeyTable& keys, juce::String* why = nullptr);

// The same for a file: no file at all is sound (a first start); a folder, an
// unreadable file or one too large to be a settings file is not.
bool settingsFileIsSound(const juce::File& file, const KeyTable& keys, juce::String* why = nullptr);
// settingsFileIsSound with the editor's keys.
bool settingsFileIsReadable(const juce::File& file);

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
// Returns the settings file (never null while the storage parameters are set).
juce::PropertiesFile* openUserSettings(juce::ApplicationProperties& properties,
                                       std::optional<juce::File>* keptAs = nullptr);
} // namespace NOESettings
