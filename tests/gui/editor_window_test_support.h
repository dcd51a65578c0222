#pragma once

// Shared piece of the editor window tests: the window's user settings live in
// a folder of the test's own, never in the user's.
#include "processor/NorvaProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editor_test
{
inline void useSettingsFolder(NorvaProcessor& processor, const juce::File& folder)
{
    juce::PropertiesFile::Options o;
    o.applicationName = "NorvaV";
    o.filenameSuffix = ".xml";
    o.folderName = folder.getFullPathName();
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    processor.settings.setStorageParameters(o);
}
} // namespace editor_test
