#include "patch/patch_xml_juce.h"

#include "patch/default_patch.h"
#include "patch/patch_record.h"

#include <cstring>

juce::String metapatch_latin1_to_string(const char* bytes, size_t maxBytes)
{
    juce::String s;
    if (bytes != nullptr)
        for (size_t k = 0; k < maxBytes && bytes[k] != 0; ++k)
            s += (juce::juce_wchar) (uint8_t) bytes[k];
    return s;
}

juce::String metapatch_name_to_string(const metapatch_patch_t& patch)
{
    return metapatch_latin1_to_string(patch.name(), METAPATCH_NAME_SIZE - 1);
}

static bool is_default_empty_patch(const metapatch_patch_t& patch)
{
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    return std::memcmp(patch.bytes, empty.bytes, METAPATCH_MODULE_BYTES) == 0
        && std::strncmp(patch.name(), empty.name(), METAPATCH_NAME_SIZE) == 0;
}

std::unique_ptr<juce::XmlElement> metapatch_to_xml(const metapatch_patch_t& patch, const juce::String& tag)
{
    auto element = std::make_unique<juce::XmlElement>(tag);
    if (is_default_empty_patch(patch))
    {
        element->setAttribute("empty", 1);
        return element;
    }
    uint8_t record[METAPATCH_RECORD_SIZE];
    metapatch_write_record(patch, record);
    element->setAttribute("name", metapatch_name_to_string(patch));
    // RFC 4648 Base64 (MemoryBlock::toBase64Encoding is a different format).
    element->addTextElement(juce::Base64::toBase64(record, sizeof(record)));
    return element;
}

bool metapatch_from_xml(const juce::XmlElement& element, metapatch_patch_t& patch, const juce::String& tag)
{
    if (!element.hasTagName(tag))
        return false;
    if (element.getBoolAttribute("empty", false))
    {
        metapatch_make_empty_patch(&patch);
        return true;
    }
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, element.getAllSubText().trim()))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(decoded.getData());
    if (decoded.getDataSize() != METAPATCH_RECORD_SIZE || !metapatch_record_header_ok(bytes, decoded.getDataSize()))
        return false;
    const uint8_t* cursor = bytes + METAPATCH_RECORD_HEADER_SIZE;
    metapatch_read_record(cursor, patch);
    return true;
}
