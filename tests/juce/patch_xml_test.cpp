#include "patch/default_patch.h"
#include "patch/patch_record.h"
#include "patch/patch_xml_juce.h"

#include "core/codec_random_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

metapatch_patch_t empty_patch()
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    return p;
}

// Independent RFC 4648 encoder, to pin the alphabet and the padding.
std::string base64(const uint8_t* data, size_t size)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3)
    {
        uint32_t v = (uint32_t) data[i] << 16;
        if (i + 1 < size)
            v |= (uint32_t) data[i + 1] << 8;
        if (i + 2 < size)
            v |= data[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < size ? alphabet[v >> 6 & 63] : '=';
        out += i + 2 < size ? alphabet[v & 63] : '=';
    }
    return out;
}

std::unique_ptr<juce::XmlElement> element_with_text(const juce::String& tag, const juce::String& text)
{
    auto e = std::make_unique<juce::XmlElement>(tag);
    e->setAttribute("name", "x");
    e->addTextElement(text);
    return e;
}

// Re-parses the element's text form, as a saved state would be.
std::unique_ptr<juce::XmlElement> through_text(const juce::XmlElement& e)
{
    return juce::parseXML(e.toString());
}

} // namespace

TEST(PatchXml, DefaultEmptyPatchIsTheBareMarker)
{
    auto e = metapatch_to_xml(empty_patch(), "Patch");
    EXPECT_TRUE(e->hasTagName("Patch"));
    EXPECT_EQ(e->getNumAttributes(), 1);
    EXPECT_EQ(e->getStringAttribute("empty"), "1");
    EXPECT_EQ(e->getNumChildElements(), 0);
    EXPECT_TRUE(e->getAllSubText().isEmpty());

    metapatch_patch_t p;
    std::memset(&p, 0x3C, sizeof(p));
    EXPECT_TRUE(metapatch_from_xml(*through_text(*e), p, "Patch"));
    metapatch_patch_t expected = empty_patch();
    EXPECT_EQ(0, std::memcmp(p.bytes, expected.bytes, sizeof(p.bytes)));
}

TEST(PatchXml, EditedEmptyLayoutsKeepTheirEdits)
{
    // Each of these still passes the empty-layout test, but differs from the
    // default empty patch: the bare marker would lose the edit.
    struct case_t
    {
        const char* what;
        size_t byte;
        uint8_t value;
    };
    const case_t cases[] = {
        { "oscillator 1 pitch source", 129, 0 },
        { "modulator 1 rate", 289, 90 },
        { "patch volume", 0, 100 },
        { "mapping 3 amount", 633, 20 },
    };
    for (const auto& cs : cases)
    {
        metapatch_patch_t p = empty_patch();
        p.bytes[cs.byte] = cs.value;
        ASSERT_TRUE(metapatch_is_empty_layout(&p)) << cs.what;
        auto e = metapatch_to_xml(p, "CurrentPatch");
        EXPECT_FALSE(e->hasAttribute("empty")) << cs.what;
        EXPECT_EQ(e->getStringAttribute("name"), "(empty)") << cs.what;
        metapatch_patch_t back = empty_patch();
        ASSERT_TRUE(metapatch_from_xml(*through_text(*e), back, "CurrentPatch")) << cs.what;
        EXPECT_EQ(back.bytes[cs.byte], cs.value) << cs.what;
        EXPECT_TRUE(codec_same_patch(back, p)) << cs.what;
    }
    // Named "(empty)" with oscillator 2 in use: written with name and record.
    metapatch_patch_t p = empty_patch();
    p.bytes[148] = 27;
    auto e = metapatch_to_xml(p, "Patch");
    EXPECT_FALSE(e->hasAttribute("empty"));
    EXPECT_EQ(e->getStringAttribute("name"), "(empty)");
}

TEST(PatchXml, OldMarkersStillLoadAsTheDefaultEmptyPatch)
{
    for (const char* value : { "1", "true" })
    {
        juce::XmlElement e("Patch");
        e.setAttribute("empty", value);
        metapatch_patch_t p;
        std::memset(&p, 0x11, sizeof(p));
        EXPECT_TRUE(metapatch_from_xml(e, p, "Patch")) << value;
        metapatch_patch_t expected = empty_patch();
        EXPECT_EQ(0, std::memcmp(p.bytes, expected.bytes, sizeof(p.bytes))) << value;
    }
}

TEST(PatchXml, RecordTextIsStandardBase64AndNameIsLatin1)
{
    metapatch_patch_t p = empty_patch();
    std::strcpy(p.name(), "Caf\xe9 \xbd");
    p.bytes[148] = 3;
    auto e = metapatch_to_xml(p, "Patch");
    uint8_t record[METAPATCH_RECORD_SIZE];
    metapatch_write_record(p, record);
    EXPECT_EQ(e->getAllSubText().toStdString(), base64(record, sizeof(record)));
    EXPECT_EQ(e->getAllSubText().length(), 1368);
    const juce::String expected_name = juce::String("Caf") + juce::String::charToString((juce::juce_wchar) 0xE9)
                                     + " " + juce::String::charToString((juce::juce_wchar) 0xBD);
    EXPECT_EQ(e->getStringAttribute("name"), expected_name);

    metapatch_patch_t back;
    ASSERT_TRUE(metapatch_from_xml(*through_text(*e), back, "Patch"));
    EXPECT_STREQ(back.name(), "Caf\xe9 \xbd");
}

TEST(PatchXml, RandomPatchesRoundTrip)
{
    std::mt19937 rng(77);
    for (int k = 0; k < 1000; ++k)
    {
        metapatch_patch_t p;
        codec_random_patch(rng, p);
        auto e = metapatch_to_xml(p, "Patch");
        auto parsed = through_text(*e);
        ASSERT_TRUE(parsed != nullptr) << k;
        metapatch_patch_t back;
        std::memset(&back, 0, sizeof(back));
        ASSERT_TRUE(metapatch_from_xml(*parsed, back, "Patch")) << k;
        ASSERT_TRUE(codec_same_patch(back, p)) << k;
    }
}

TEST(PatchXml, DamagedElementsChangeNothing)
{
    metapatch_patch_t source = empty_patch();
    source.bytes[148] = 5;
    uint8_t record[METAPATCH_RECORD_SIZE + 1] = {};
    metapatch_write_record(source, record);

    struct case_t
    {
        const char* what;
        std::unique_ptr<juce::XmlElement> element;
    };
    auto with_record = [&](size_t size, uint8_t version = 1) {
        record[1] = version;
        return element_with_text("CurrentPatch", juce::String(base64(record, size)));
    };
    case_t cases[] = {
        { "1023 bytes", with_record(1023) },
        { "1025 bytes", with_record(1025) },
        { "version 2", with_record(1024, 2) },
        { "not Base64", element_with_text("CurrentPatch", "!!!!") },
        { "no text", std::make_unique<juce::XmlElement>("CurrentPatch") },
        { "wrong tag", metapatch_to_xml(source, "Patch") },
        { "wrong tag, empty marker", metapatch_to_xml(empty_patch(), "Patch") },
    };
    for (auto& cs : cases)
    {
        metapatch_patch_t p;
        std::memset(&p, 0x42, sizeof(p));
        EXPECT_FALSE(metapatch_from_xml(*cs.element, p, "CurrentPatch")) << cs.what;
        for (uint8_t b : p.bytes)
            ASSERT_EQ(b, 0x42) << cs.what;
    }
    // Version 0 records are read.
    auto v0 = with_record(1024, 0);
    metapatch_patch_t p;
    EXPECT_TRUE(metapatch_from_xml(*v0, p, "CurrentPatch"));
    EXPECT_TRUE(codec_same_patch(p, source));
}
