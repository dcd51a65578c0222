// fuzz-link: norva_ui
// A settings file's text along the start's own path: judged against the
// standalone's and the editor's keys; when sound, the saved state restored as
// the window restores it, and the device setup read as the device manager
// reads it. Never a crash or a hang; what is judged sound reads as JUCE reads
// it into values that the save writes back as a sound file holding the same
// values (a newer version's keys included), which the save's gate lets through.
#include "patch/factory_bank.h"
#include "processor/DocumentState.h"
#include "processor/StrictXmlRead.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"

#include <cstdlib>
#include <memory>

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

// The saved state, restored as the window restores it at the start.
void restoreState(const juce::StringPairArray& values)
{
    static const auto defaults = [] {
        static metapatch_patch_t bank[SYNTH_BANK_SIZE];
        metapatch_load_factory_bank(bank);
        auto d = std::make_unique<synth_document_t>();
        synth_document_init_default(*d, bank);
        return d;
    }();
    static const auto target = std::make_unique<synth_document_t>();
    juce::MemoryBlock data;
    if (data.fromBase64Encoding(values[NOESavedFiles::stateKey]) && data.getSize() > 0)
        synth_state_load(data.getData(), (int) data.getSize(), *defaults, *target);
}

// The device setup: JUCE's standalone holder reads it with its own reader;
// the judgement (which the window's start reads it with) must take what
// JUCE's reader takes, as the same tree.
void restoreDevices(const juce::StringPairArray& values)
{
    juce::PropertySet set;
    set.setValue("audioSetup", values["audioSetup"]);
    const auto judged = NOESettings::xmlValue(set, "audioSetup");
    const auto juces = set.getXmlValue("audioSetup");
    if ((judged == nullptr) != (juces == nullptr) || (judged != nullptr && !judged->isEquivalentTo(juces.get(), false)))
        std::abort();
    if (judged == nullptr)
        return;
    // What the device manager reads of it.
    (void) judged->getStringAttribute("deviceType");
    (void) judged->getStringAttribute("audioOutputDeviceName");
    (void) judged->getDoubleAttribute("audioDeviceRate");
    (void) judged->getIntAttribute("audioDeviceBufferSize");
    for (const auto* c : judged->getChildWithTagNameIterator("MIDIINPUT"))
        (void) c->getStringAttribute("identifier");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const auto* keys : { &NOESettings::standaloneKeys(), &NOESettings::editorKeys() })
    {
        if (!NOESettings::settingsTextIsSound(data, size, *keys))
            continue;
        const auto values = valuesAsJuceReads(juce::MemoryBlock(data, size));
        if (keys == &NOESettings::standaloneKeys())
        {
            restoreState(values);
            restoreDevices(values);
        }
        const auto written = NOESavedFiles::settingsFileText(values);
        juce::String why;
        if (!NOESettings::settingsTextIsSound(written.getData(), written.getSize(), *keys, &why))
            std::abort();
        // The save's own gate lets it through (a file far below the limits).
        if (!NOESettings::readsBackAsWritten(written.getData(), written.getSize(), *keys))
            std::abort();
        if (!(valuesAsJuceReads(written) == values))
            std::abort();
    }
    return 0;
}
