// fuzz-link: norva_processor
// The judgement of XML against JUCE's reader, which reads what it takes:
// for every text the judgement takes, JUCE's reader (bounded by the
// judgement's limits) reads the same elements, as deep, with the same tag and
// attribute names in the same order; and the tree JUCE's writer writes out
// again is taken too and reads back as the same elements with the same
// attribute values. Texts it refuses are never read.
#include "processor/StrictXmlRead.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Name
{
    std::string name;
    size_t depth;
    bool attribute;
    bool operator==(const Name&) const = default;
};

std::vector<Name> namesJuceRead(const juce::XmlElement& root)
{
    std::vector<Name> names;
    std::vector<std::pair<const juce::XmlElement*, size_t>> pending { { &root, 1 } };
    while (!pending.empty())
    {
        const auto [e, depth] = pending.back();
        pending.pop_back();
        names.push_back({ e->getTagName().toStdString(), depth, false });
        for (int i = 0; i < e->getNumAttributes(); ++i)
            names.push_back({ e->getAttributeName(i).toStdString(), depth, true });
        std::vector<const juce::XmlElement*> children;
        for (const auto* c : e->getChildIterator())
            if (!c->isTextElement())
                children.push_back(c);
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            pending.emplace_back(*c, depth + 1);
    }
    return names;
}

// The same elements with the same attributes and values (text aside: JUCE's
// writer writes a CR in text as it stands and its reader reads it as LF).
bool sameElements(const juce::XmlElement& a, const juce::XmlElement& b)
{
    std::vector<std::pair<const juce::XmlElement*, const juce::XmlElement*>> pending { { &a, &b } };
    while (!pending.empty())
    {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->getTagName() != y->getTagName() || x->getNumAttributes() != y->getNumAttributes())
            return false;
        for (int i = 0; i < x->getNumAttributes(); ++i)
            if (x->getAttributeName(i) != y->getAttributeName(i) || x->getAttributeValue(i) != y->getAttributeValue(i))
                return false;
        std::vector<const juce::XmlElement*> xs, ys;
        for (const auto* c : x->getChildIterator())
            if (!c->isTextElement())
                xs.push_back(c);
        for (const auto* c : y->getChildIterator())
            if (!c->isTextElement())
                ys.push_back(c);
        if (xs.size() != ys.size())
            return false;
        for (size_t i = 0; i < xs.size(); ++i)
            pending.emplace_back(xs[i], ys[i]);
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<strict_xml_name_t> judged;
    strict_xml_report_t report;
    report.names = &judged;
    if (!strict_xml_scan(text, synth_state_xml_limits, &report))
        return 0;
    // JUCE's reader, on its own: the judgement's limits bound its work.
    const auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), (int) text.size()));
    if (xml == nullptr)
        std::abort();
    size_t elements = 0, depth = 0;
    synth_xml_tree_shape(*xml, elements, depth);
    if (elements != report.elements || depth != report.depth)
        std::abort();
    const auto names = namesJuceRead(*xml);
    if (names.size() != judged.size())
        std::abort();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].name != judged[i].name || names[i].depth != judged[i].depth || names[i].attribute != judged[i].attribute)
            std::abort();
    // What JUCE's writer writes of it is taken and reads back as the same elements
    // (in its indented form: its one-line form dereferences a null pointer at
    // an element with elements in it that follows text).
    const auto written = xml->toString();
    // (The copies of values written as references may pass the limit when
    // the text held them as they are.)
    strict_xml_report_t rewritten;
    const auto again = synth_read_xml(written, synth_state_xml_limits, &rewritten);
    if (again == nullptr && rewritten.fault != nullptr && std::string_view(rewritten.fault) == "references that would make the reading too slow")
        return 0;
    if (again == nullptr || !sameElements(*again, *xml))
        std::abort();
    return 0;
}
