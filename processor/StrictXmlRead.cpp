#include "processor/StrictXmlRead.h"

#include <utility>
#include <vector>

void synth_xml_tree_shape(const juce::XmlElement& root, size_t& elements, size_t& depth)
{
    elements = 0;
    depth = 0;
    std::vector<std::pair<const juce::XmlElement*, size_t>> pending { { &root, 1 } };
    while (!pending.empty())
    {
        const auto [e, level] = pending.back();
        pending.pop_back();
        ++elements;
        depth = std::max(depth, level);
        for (const auto* child : e->getChildIterator())
            if (!child->isTextElement())
                pending.emplace_back(child, level + 1);
    }
}

std::unique_ptr<juce::XmlElement> synth_read_xml(std::string_view text, const strict_xml_limits_t& limits,
                                                 strict_xml_report_t* report)
{
    strict_xml_report_t own;
    auto& r = report != nullptr ? *report : own;
    if (text.size() > (size_t) std::numeric_limits<int>::max() || !strict_xml_scan(text, limits, &r))
        return nullptr;
    auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), (int) text.size()));
    if (xml == nullptr)
    {
        jassertfalse;
        r.fault = "a text JUCE's reader reads otherwise";
        return nullptr;
    }
    size_t elements = 0, depth = 0;
    synth_xml_tree_shape(*xml, elements, depth);
    if (elements != r.elements || depth != r.depth)
    {
        jassertfalse;
        r.fault = "a text JUCE's reader reads otherwise";
        return nullptr;
    }
    return xml;
}

std::unique_ptr<juce::XmlElement> synth_read_xml(const juce::String& text, const strict_xml_limits_t& limits,
                                                 strict_xml_report_t* report)
{
    return synth_read_xml(std::string_view(text.toRawUTF8(), text.getNumBytesAsUTF8()), limits, report);
}
