// fuzz-link: norva_ui
// Everything the program writes, its next start reads back as written: the
// fuzzer's bytes pick values of every kind of character and length (device
// names as JUCE's device manager stores them, paths from a file name's bytes,
// a newer version's values); the program's own save writes them with its
// check sum; the judgement takes the text and JUCE's reading of it gives the
// same values, the devices as the same tree.
#include "processor/StrictXmlRead.h"
#include "savedfiles/settings_values_generator.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"

#include <cstdlib>
#include <cstring>

namespace
{
// 32 bits at a time from the input, then zeros.
struct Bits
{
    const uint8_t* data;
    size_t size;
    uint32_t operator()()
    {
        uint32_t v = 0;
        const size_t n = std::min<size_t>(4, size);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bits next { data, size };
    const auto values = norva::test::randomSettings(next);
    const auto written = NOESavedFiles::settingsFileText(values);
    juce::String why;
    if (!NOESettings::settingsTextIsSound(written.getData(), written.getSize(), NOESettings::standaloneKeys(), &why))
        std::abort();
    // As JUCE's properties file reads the text back.
    const auto root = juce::parseXML(written.toString());
    if (root == nullptr)
        std::abort();
    juce::PropertySet read;
    int count = 0;
    for (const auto* e : root->getChildWithTagNameIterator("VALUE"))
    {
        const auto* child = e->getFirstChildElement();
        read.setValue(e->getStringAttribute("name"),
                      child != nullptr ? child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                       : e->getStringAttribute("val"));
        ++count;
    }
    if (count != values.size())
        std::abort();
    for (const auto& key : values.getAllKeys())
        if (!(read.getValue(key) == values[key]))
            std::abort();
    const auto setup = NOESettings::xmlValue(read, "audioSetup");
    const auto stored = juce::parseXML(values["audioSetup"]);
    if (setup == nullptr || stored == nullptr || !setup->isEquivalentTo(stored.get(), false))
        std::abort();
    return 0;
}
