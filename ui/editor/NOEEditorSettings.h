#pragma once
// The editor's keys in the user settings file, their defaults, the feedback
// rate they choose, and the guarded opening of the file.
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

// Opens the user settings of `properties`. A file that JUCE's XML reader
// could trip over (the faults the state restore guards against) is moved
// aside unchanged first, and so is a file (or folder) that JUCE then fails
// to read, so the settings start from defaults and the damaged file is
// never written over. `keptAs`, when given, is set to where a file was moved
// (File() when it could not be moved) and left alone when nothing was.
// Returns the settings file (never null while the storage parameters are set).
juce::PropertiesFile* openUserSettings(juce::ApplicationProperties& properties,
                                       std::optional<juce::File>* keptAs = nullptr);

// Whether the text at `file` is safe to hand to JUCE's XML reader and is
// whole (ends with the closing tag of its root).
bool settingsFileIsReadable(const juce::File& file);
} // namespace NOESettings
