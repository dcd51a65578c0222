// fuzz-link: norva_ui
// A settings file's text judged against the standalone's and the editor's
// keys: never a crash or a hang; and what is judged sound reads as JUCE reads
// it into values that the save writes back as a sound file holding the same
// values (a newer version's keys included).
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"

#include <cstdlib>

namespace
{
// The values JUCE's properties file takes from the text.
juce::StringPairArray valuesAsJuceReads(const juce::MemoryBlock& text)
{
    juce::StringPairArray values(false);
    const auto root = juce::parseXML(text.toString());
    if (root == nullptr)
        std::abort();
    for (const auto* e : root->getChildWithTagNameIterator("VALUE"))
    {
        const auto name = e->getStringAttribute("name");
        if (name.isNotEmpty())
            values.set(name, e->getFirstChildElement() != nullptr
                                 ? e->getFirstChildElement()->toString(
                                       juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                 : e->getStringAttribute("val"));
    }
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const auto* keys : { &NOESettings::standaloneKeys(), &NOESettings::editorKeys() })
    {
        if (!NOESettings::settingsTextIsSound(data, size, *keys))
            continue;
        const auto values = valuesAsJuceReads(juce::MemoryBlock(data, size));
        const auto written = NOESavedFiles::settingsFileText(values);
        juce::String why;
        if (!NOESettings::settingsTextIsSound(written.getData(), written.getSize(), *keys, &why))
            std::abort();
        if (!(valuesAsJuceReads(written) == values))
            std::abort();
    }
    return 0;
}
