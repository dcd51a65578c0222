#include "ui/editor/NOEEditorSettings.h"

#include "processor/DocumentState.h"
#include "ui/editor/NOESavedFiles.h"

namespace NOESettings
{
bool settingsFileIsReadable(const juce::File& file)
{
    if (!file.existsAsFile())
        return true;
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return false;
    if (data.getSize() == 0)
        return true; // nothing to trip over (JUCE then finds no settings in it)
    const auto* text = static_cast<const char*>(data.getData());
    // JUCE reads the text up to its first NUL.
    const size_t length = strnlen(text, data.getSize());
    if (!synth_xml_text_is_safe(std::string_view(text, length)))
        return false;
    // JUCE's reader takes a file cut inside its last closing tag as whole;
    // the file it writes always ends with that tag.
    const auto whole = juce::String::fromUTF8(text, (int) length).trimEnd();
    return !whole.trimStart().startsWithChar('<') || whole.endsWith("</PROPERTIES>")
           || whole.endsWith("<PROPERTIES/>");
}

juce::PropertiesFile* openUserSettings(juce::ApplicationProperties& properties, std::optional<juce::File>* keptAs)
{
    if (properties.getStorageParameters().applicationName.isEmpty())
        return properties.getUserSettings();
    const auto file = properties.getStorageParameters().getDefaultFile();
    auto setAside = [&] {
        const auto kept = NOESavedFiles::setAside(file);
        if (keptAs != nullptr)
            *keptAs = kept;
        return kept != juce::File();
    };
    if (!settingsFileIsReadable(file))
        setAside();
    auto* settings = properties.getUserSettings();
    // Not XML, another root, empty, a folder: JUCE starts from nothing and
    // would write over it at the next save. Reopened only once the file is
    // out of the way, so that callers keep a settings object that lives.
    if (!settings->isValidFile() && file.exists() && setAside())
    {
        properties.closeFiles();
        settings = properties.getUserSettings();
    }
    return settings;
}
} // namespace NOESettings
