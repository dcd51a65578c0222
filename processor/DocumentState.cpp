#include "processor/DocumentState.h"
#include "processor/StrictXmlRead.h"

#include "patch/patch_xml_juce.h"
#include "tuning/tuning_name.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace
{
template <typename T>
T clampInt(int v, int lo, int hi)
{
    return (T) std::clamp(v, lo, hi);
}

bool isPlainTable(const synth_tuning_t& t)
{
    for (int k = 0; k < 128; ++k)
        if (t.note[k] != k || t.fraction[k] != 0)
            return false;
    return true;
}

const char* ctrlAttributeName(int control, int controller)
{
    static const char* names[4][2] = { { "ctrl0CC0", "ctrl0CC1" }, { "ctrl1CC0", "ctrl1CC1" },
                                       { "ctrl2CC0", "ctrl2CC1" }, { "ctrl3CC0", "ctrl3CC1" } };
    return names[control][controller];
}

const char* exprAttributeName(int i)
{
    static const char* names[3] = { "exprCC0", "exprCC1", "exprCC2" };
    return names[i];
}

void writeTuningTable(const synth_tuning_t& t, juce::XmlElement& e)
{
    uint8_t entries[384];
    for (int k = 0; k < 128; ++k)
    {
        entries[3 * k] = (uint8_t) (t.note[k] & 0x7F);
        entries[3 * k + 1] = (uint8_t) ((t.fraction[k] >> 7) & 0x7F);
        entries[3 * k + 2] = (uint8_t) (t.fraction[k] & 0x7F);
    }
    e.addTextElement(juce::Base64::toBase64(entries, sizeof(entries)));
}

bool readTuningTable(const juce::XmlElement& e, synth_tuning_t& t)
{
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, e.getAllSubText().trim()) || decoded.getDataSize() != 384)
        return false;
    const auto* b = static_cast<const uint8_t*>(decoded.getData());
    for (int k = 0; k < 128; ++k)
    {
        const uint8_t a = b[3 * k], m = b[3 * k + 1], l = b[3 * k + 2];
        if (a == 127 && m == 127 && l == 127)
            continue; // "no change" entry
        t.note[k] = (uint8_t) (a & 0x7F);
        t.fraction[k] = (uint16_t) (((m & 0x7F) << 7) | (l & 0x7F));
    }
    return true;
}

// Unsigned index attribute as JUCE reads integers; -1 when absent or negative.
int64_t readIndex(const juce::XmlElement& e)
{
    if (!e.hasAttribute("index"))
        return -1;
    const auto text = e.getStringAttribute("index").trim();
    if (text.startsWithChar('-'))
        return -1;
    return text.getLargeIntValue();
}

// Whether the writer's attribute is there as a whole number from lo to hi
// (the restore clamps or defaults anything else without a word).
bool attributeIsSound(const juce::XmlElement& e, const char* name, int lo, int hi)
{
    if (!e.hasAttribute(name))
        return false;
    const auto text = e.getStringAttribute(name);
    const auto digits = text.startsWithChar('-') ? text.substring(1) : text;
    if (digits.isEmpty() || digits.length() > 9 || !digits.containsOnly("0123456789"))
        return false;
    const int v = text.getIntValue();
    return v >= lo && v <= hi;
}
} // namespace

std::unique_ptr<juce::XmlElement> synth_state_to_xml(const synth_document_t& doc)
{
    auto root = std::make_unique<juce::XmlElement>("State");
    root->setAttribute("internalClockTempo", (int) doc.internalClockTempo);
    root->setAttribute("forceInternalClock", doc.forceInternalClock ? 1 : 0);
    root->setAttribute("polyMode", (int) doc.polyMode);
    root->setAttribute("polyphony", (int) doc.polyphony);
    root->setAttribute("masterVolume", (int) doc.masterVolume);
    root->setAttribute("globalTuningIndex", (int) (uint32_t) doc.globalTuningIndex);
    root->setAttribute("bankIndex", (int) (uint32_t) doc.bankIndex);
    root->setAttribute("inAdvancedView", doc.inAdvancedView ? 1 : 0);
    root->setAttribute("simpleMatrixIsAlternate", doc.simpleMatrixIsAlternate ? 1 : 0);

    const auto& m = doc.midiMapping;
    auto* mapping = root->createNewChildElement("MIDIMapping");
    mapping->setAttribute("channel", (int) m.channel);
    mapping->setAttribute("volumeCC", (int) m.volumeCC);
    mapping->setAttribute("bendRange", (int) m.bendRange);
    mapping->setAttribute("mpeBendRange", (int) m.mpeBendRange);
    mapping->setAttribute("holdPedalCC", (int) m.holdPedalCC);
    mapping->setAttribute("mpePressure", (int) m.mpePressure);
    mapping->setAttribute("mpeSlide", (int) m.mpeSlide);
    for (int i = 0; i < 3; ++i)
        mapping->setAttribute(exprAttributeName(i), (int) m.exprCC[i]);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            mapping->setAttribute(ctrlAttributeName(i, j), (int) m.ctrlCC[i][j]);

    root->addChildElement(metapatch_to_xml(doc.currentPatch, "CurrentPatch").release());

    auto* tunings = root->createNewChildElement("Tunings");
    for (int i = 0; i < SYNTH_TUNING_SLOTS; ++i)
    {
        const auto& t = doc.tunings[i];
        if (isPlainTable(t))
            continue;
        auto* e = tunings->createNewChildElement("Tuning");
        // Slot names are UTF-8 (they may hold the degree sign).
        e->setAttribute("name", juce::String::fromUTF8(t.name, (int) strnlen(t.name, sizeof(t.name))));
        e->setAttribute("index", i);
        writeTuningTable(t, *e);
    }

    auto* bank = root->createNewChildElement("Bank");
    for (int k = 0; k < SYNTH_BANK_SIZE; ++k)
    {
        auto e = metapatch_to_xml(doc.bank[k], "Patch");
        e->setAttribute("index", k);
        bank->addChildElement(e.release());
    }
    return root;
}

bool synth_state_from_xml(const juce::XmlElement& root, synth_document_t& doc, synth_state_restore_report_t* report)
{
    synth_state_restore_report_t r;
    if (!root.hasTagName("State"))
    {
        if (report != nullptr)
            *report = r;
        return false;
    }
    r.read = true;

    doc.internalClockTempo = clampInt<uint16_t>(root.getIntAttribute("internalClockTempo", 120), 5, 500);
    doc.forceInternalClock = root.getBoolAttribute("forceInternalClock", false) ? 1 : 0;
    doc.polyMode = clampInt<uint8_t>(root.getIntAttribute("polyMode", 0), 0, 2);
    doc.polyphony = clampInt<uint8_t>(root.getIntAttribute("polyphony", 16), 1, 16);
    doc.masterVolume = clampInt<uint8_t>(root.getIntAttribute("masterVolume", 160), 0, 255);
    doc.globalTuningIndex = clampInt<uint64_t>(root.getIntAttribute("globalTuningIndex", 0), 0, 7);
    doc.bankIndex = clampInt<uint64_t>(root.getIntAttribute("bankIndex", 0), 0, SYNTH_BANK_SIZE - 1);
    doc.inAdvancedView = root.getBoolAttribute("inAdvancedView", false) ? 1 : 0;
    doc.simpleMatrixIsAlternate = root.getBoolAttribute("simpleMatrixIsAlternate", false) ? 1 : 0;
    const auto check = [&r](const juce::XmlElement& e, const char* name, int lo, int hi) {
        if (!attributeIsSound(e, name, lo, hi))
            ++r.settingsDamaged;
    };
    check(root, "internalClockTempo", 5, 500);
    check(root, "forceInternalClock", 0, 1);
    check(root, "polyMode", 0, 2);
    check(root, "polyphony", 1, 16);
    check(root, "masterVolume", 0, 255);
    check(root, "globalTuningIndex", 0, 7);
    check(root, "bankIndex", 0, SYNTH_BANK_SIZE - 1);
    check(root, "inAdvancedView", 0, 1);
    check(root, "simpleMatrixIsAlternate", 0, 1);

    if (const auto* e = root.getChildByName("MIDIMapping"))
    {
        auto& m = doc.midiMapping;
        const auto& d = synth_midi_mapping_default;
        m.channel = clampInt<uint8_t>(e->getIntAttribute("channel", d.channel), 0, 16);
        m.volumeCC = clampInt<uint8_t>(e->getIntAttribute("volumeCC", d.volumeCC), 0, 129);
        m.bendRange = clampInt<uint8_t>(e->getIntAttribute("bendRange", d.bendRange), 1, 127);
        m.mpeBendRange = clampInt<uint8_t>(e->getIntAttribute("mpeBendRange", d.mpeBendRange), 1, 127);
        m.holdPedalCC = clampInt<uint8_t>(e->getIntAttribute("holdPedalCC", d.holdPedalCC), 1, 129);
        m.mpePressure = clampInt<int32_t>(e->getIntAttribute("mpePressure", d.mpePressure), 0, 5);
        m.mpeSlide = clampInt<int32_t>(e->getIntAttribute("mpeSlide", d.mpeSlide), 0, 5);
        for (int i = 0; i < 3; ++i)
            m.exprCC[i] = clampInt<uint8_t>(e->getIntAttribute(exprAttributeName(i), d.exprCC[i]), 0, 129);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j)
                m.ctrlCC[i][j] = clampInt<uint8_t>(e->getIntAttribute(ctrlAttributeName(i, j), d.ctrlCC[i][j]), 0, 129);
        check(*e, "channel", 0, 16);
        check(*e, "volumeCC", 0, 129);
        check(*e, "bendRange", 1, 127);
        check(*e, "mpeBendRange", 1, 127);
        check(*e, "holdPedalCC", 1, 129);
        check(*e, "mpePressure", 0, 5);
        check(*e, "mpeSlide", 0, 5);
        for (int i = 0; i < 3; ++i)
            check(*e, exprAttributeName(i), 0, 129);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j)
                check(*e, ctrlAttributeName(i, j), 0, 129);
    }
    else
        r.mappingDropped = true;

    const auto* current = root.getChildByName("CurrentPatch");
    r.currentPatchDropped = current == nullptr || !metapatch_from_xml(*current, doc.currentPatch, "CurrentPatch");

    if (const auto* tunings = root.getChildByName("Tunings"))
    {
        for (const auto* e : tunings->getChildIterator())
        {
            const int64_t index = readIndex(*e);
            if (index < 0 || index > 7 || !e->hasTagName("Tuning"))
            {
                ++r.tuningsDamaged;
                continue;
            }
            auto& t = doc.tunings[index];
            synth_tuning_filter_name(e->getStringAttribute("name").toRawUTF8(), t.name);
            if (!readTuningTable(*e, t))
                ++r.tuningsDamaged;
        }
    }
    else
        r.tuningsDropped = true;

    bool restored[SYNTH_BANK_SIZE] = {};
    if (const auto* bank = root.getChildByName("Bank"))
    {
        for (const auto* e : bank->getChildIterator())
        {
            const int64_t index = readIndex(*e);
            if (index >= 0 && index < SYNTH_BANK_SIZE && metapatch_from_xml(*e, doc.bank[index], "Patch"))
                restored[index] = true;
        }
    }
    r.patchesDropped = (int) std::count(std::begin(restored), std::end(restored), false);
    if (report != nullptr)
        *report = r;
    return true;
}

namespace
{
// The processor base only exposes the binary wrapper as protected members.
struct BinaryWrapper : juce::AudioProcessor
{
    using juce::AudioProcessor::copyXmlToBinary;
};
} // namespace

void synth_state_save(const synth_document_t& doc, juce::MemoryBlock& dest)
{
    BinaryWrapper::copyXmlToBinary(*synth_state_to_xml(doc), dest);
}

bool synth_state_load(const void* data, int sizeInBytes, const synth_document_t& defaults, synth_document_t& out,
                      synth_state_restore_report_t* report)
{
    if (report != nullptr)
        *report = {};
    // The wrapper of copyXmlToBinary is unwrapped here rather than through
    // getXmlFromBinary, so that the text can be checked before JUCE reads it.
    if (data == nullptr || sizeInBytes <= 8)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, "VC2!", 4) != 0)
        return false;
    const uint32_t stored = (uint32_t) bytes[4] | (uint32_t) bytes[5] << 8 | (uint32_t) bytes[6] << 16 | (uint32_t) bytes[7] << 24;
    if (stored == 0 || stored > (uint32_t) std::numeric_limits<int>::max())
        return false;
    const auto* text = reinterpret_cast<const char*>(bytes + 8);
    // The text ends at its length or at its first NUL, as JUCE would read it.
    const size_t length = strnlen(text, (size_t) std::min((int) stored, sizeInBytes - 8));
    const std::string_view xmlText(text, length);
    const auto xml = synth_read_xml(xmlText, synth_state_xml_limits);
    if (xml == nullptr || !xml->hasTagName("State"))
        return false;
    std::memcpy(&out, &defaults, sizeof(out));
    return synth_state_from_xml(*xml, out, report);
}

bool synth_store_program_name(const juce::String& newName, char* nameField)
{
    // Keep the allowed characters; names are Latin-1, so the degree sign is
    // stored as its single Latin-1 byte.
    std::string filtered;
    for (auto p = newName.getCharPointer(); !p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c < 256 && synth_tuning_name_character_allowed((uint32_t) c))
            filtered.push_back((char) (uint8_t) c);
    }
    if (filtered.find_first_not_of(' ') == std::string::npos)
        return false;
    const size_t n = std::min<size_t>(filtered.size(), METAPATCH_NAME_SIZE - 1);
    std::memcpy(nameField, filtered.data(), n);
    std::memset(nameField + n, 0, METAPATCH_NAME_SIZE - n);
    return true;
}
