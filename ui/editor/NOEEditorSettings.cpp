#include "ui/editor/NOEEditorSettings.h"

#include "processor/DocumentState.h"

namespace NOESettings
{
bool settingsFileIsReadable(const juce::File& file)
{
    if (!file.existsAsFile())
        return true;
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return false;
    const auto* text = static_cast<const char*>(data.getData());
    // JUCE reads the text up to its first NUL.
    const size_t length = strnlen(text, data.getSize());
    return synth_xml_text_is_safe(std::string_view(text, length));
}

juce::PropertiesFile* openUserSettings(juce::ApplicationProperties& properties)
{
    const auto file = properties.getStorageParameters().getDefaultFile();
    if (!properties.getStorageParameters().applicationName.isEmpty() && !settingsFileIsReadable(file))
        file.moveFileTo(file.withFileExtension(file.getFileExtension() + ".unreadable"));
    return properties.getUserSettings();
}
} // namespace NOESettings
