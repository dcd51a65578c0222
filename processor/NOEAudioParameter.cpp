#include "processor/NOEAudioParameter.h"

#include "patch/patch_xml_juce.h"

#include <cstring>

#include "patch/formatters.h"

#include <cmath>
#include <stdexcept>

const metapatch_param_coords_t synth_host_param_coords[SYNTH_HOST_PARAM_COUNT] = {
    { 0, 6, 0 },  { 0, 6, 1 },  { 0, 6, 2 },  { 0, 6, 3 },  { 0, 6, 4 },  { 0, 6, 5 },  { 0, 6, 6 },
    { 0, 0, 2 },  { 0, 6, 7 },  { 0, 6, 8 },  { 0, 6, 9 },  { 0, 6, 10 }, { 0, 6, 11 }, { 0, 6, 12 },
    { 0, 6, 13 }, { 0, 6, 14 }, { 0, 7, 0 },  { 0, 7, 1 },  { 0, 7, 2 },  { 0, 7, 3 },  { 0, 7, 4 },
    { 0, 7, 5 },  { 0, 7, 6 },  { 0, 0, 3 },  { 0, 7, 7 },  { 0, 7, 8 },  { 0, 7, 9 },  { 0, 7, 10 },
    { 0, 0, 0 },  { 0, 7, 11 }, { 0, 7, 12 }, { 0, 7, 13 }, { 0, 0, 6 },
};

int synth_host_param_index(metapatch_param_coords_t coords)
{
    for (int i = 0; i < SYNTH_HOST_PARAM_COUNT; ++i)
        if (synth_host_param_coords[i] == coords)
            return i;
    return -1;
}

float synth_host_param_normalise(const metapatch_value_type_t* vt, uint8_t b)
{
    if (vt == nullptr)
        return 0.0f;
    switch (vt->kind)
    {
    case METAPATCH_KIND_CONTINUOUS:
        return (float) b * (1.0f / 127.0f);
    case METAPATCH_KIND_RANGE:
        return vt->max == vt->min ? 0.0f : (float) ((int) b - (int) vt->min) / (float) ((int) vt->max - (int) vt->min);
    case METAPATCH_KIND_LIST:
        return vt->entry_count < 2 ? 0.0f : (float) b / (float) (vt->entry_count - 1);
    default:
        return 0.0f;
    }
}

uint8_t synth_host_param_quantise(const metapatch_value_type_t* vt, float v)
{
    if (!(v > 0.0f)) // also NaN
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    if (vt == nullptr)
        return 0;
    switch (vt->kind)
    {
    case METAPATCH_KIND_CONTINUOUS:
        return (uint8_t) (int) (v * 127.0f);
    case METAPATCH_KIND_RANGE:
    {
        int m = (int) vt->min + (int) (v * (float) ((int) vt->max - (int) vt->min));
        m = m < vt->min ? vt->min : m > vt->max ? vt->max : m;
        return (uint8_t) m;
    }
    case METAPATCH_KIND_LIST:
    {
        if (vt->entry_count == 0)
            return 0;
        const int i = (int) (v * (float) (vt->entry_count - 1));
        if (i < 0)
            return 0;
        return (uint8_t) (i < (int) vt->entry_count ? i : (int) vt->entry_count - 1);
    }
    default:
        return 0;
    }
}

namespace
{
juce::String fromLatin1(const char* s)
{
    return metapatch_latin1_to_string(s, s != nullptr ? std::strlen(s) : 0);
}

const metapatch_module_type_t* generalTypeFor(metapatch_param_coords_t c)
{
    if (c.section >= METAPATCH_SECTION_COUNT || metapatch_section_is_typed(c.section))
        return nullptr;
    const metapatch_section_t& s = metapatch_sections[c.section];
    if (c.slot >= s.type_count || c.slot >= s.slot_count)
        return nullptr;
    return &s.types[c.slot];
}
} // namespace

juce::String NOEAudioParameter::nameFor(metapatch_param_coords_t c)
{
    const metapatch_param_t* p = metapatch_type_param(generalTypeFor(c), c.param);
    if (p == nullptr)
        return {};
    juce::String n = fromLatin1(p->label);
    if (c.section == METAPATCH_SECTION_GENERAL && c.slot == METAPATCH_GENERAL_MACROS2)
        n += " Alt";
    return n;
}

NOEAudioParameter::NOEAudioParameter(const juce::String& nameIn, metapatch_patch_t* patchIn,
                                     metapatch_param_coords_t coordsIn, ChangedCallback* callbackIn,
                                     synth_document_lock_t* lockIn)
    : id(juce::String::formatted("Param%d_%d_%d", (int) coordsIn.section, (int) coordsIn.slot, (int) coordsIn.param)),
      name(nameIn), patch(patchIn), callback(callbackIn), coords(coordsIn), lock(lockIn)
{
    const metapatch_module_type_t* type = generalTypeFor(coords);
    const metapatch_param_t* p = metapatch_type_param(type, coords.param);
    if (p != nullptr)
        byte = patch->slot(coords.section, coords.slot) + coords.param;
    nameLength = name.length();
    if (name.isEmpty() || p == nullptr)
        throw std::runtime_error("Invalid param");
    param = p;
    plainName = fromLatin1(p->label);
    plainNameLength = plainName.length();
    valueType = p->value_type;
    if (valueType == nullptr)
        throw std::runtime_error("Invalid param type");
    switch (valueType->kind)
    {
    case METAPATCH_KIND_CONTINUOUS:
        numSteps = 128;
        break;
    case METAPATCH_KIND_RANGE:
        numSteps = (int) valueType->max - (int) valueType->min + 1;
        discrete = true;
        break;
    case METAPATCH_KIND_LIST:
        numSteps = (int32_t) valueType->entry_count;
        discrete = true;
        boolean = valueType->role == METAPATCH_ROLE_MODULE_OR_BOOLEAN;
        break;
    default:
        break;
    }
    lastSeen.store(*byte, std::memory_order_relaxed);
}

NOEAudioParameter::~NOEAudioParameter() = default;

uint8_t NOEAudioParameter::currentByte() const
{
    if (lock->try_lock())
    {
        const uint8_t b = *byte;
        lock->unlock();
        lastSeen.store(b, std::memory_order_relaxed);
        return b;
    }
    return lastSeen.load(std::memory_order_relaxed);
}

float NOEAudioParameter::getValue() const
{
    return synth_host_param_normalise(valueType, currentByte());
}

void NOEAudioParameter::setValue(float newValue)
{
    const uint8_t b = synth_host_param_quantise(valueType, newValue);
    lock->lock();
    const bool changed = *byte != b;
    if (changed)
        *byte = b;
    lock->unlock();
    lastSeen.store(b, std::memory_order_relaxed);
    if (changed && callback != nullptr && *callback)
        (*callback)(coords);
}

float NOEAudioParameter::getDefaultValue() const
{
    return synth_host_param_normalise(valueType, valueType->reference);
}

juce::String NOEAudioParameter::getName(int maximumStringLength) const
{
    if (maximumStringLength >= nameLength)
        return name;
    if (maximumStringLength <= 0)
        return {};
    return plainName.substring(0, maximumStringLength);
}

juce::String NOEAudioParameter::getText(float normalisedValue, int maximumStringLength) const
{
    if (maximumStringLength < 0)
        return {};
    const int n = (maximumStringLength == 0 || maximumStringLength > 128) ? 128 : maximumStringLength;
    const uint8_t b = synth_host_param_quantise(valueType, normalisedValue);
    switch (valueType->kind)
    {
    case METAPATCH_KIND_CONTINUOUS:
    {
        // Formatters may read the patch: they get a copy taken under the lock.
        metapatch_patch_t copy;
        lock->lock();
        copy = *patch;
        lock->unlock();
        char buffer[128] = {};
        const metapatch_formatter_t f = valueType->formatter != nullptr ? valueType->formatter : metapatch_format_default;
        f(buffer, (size_t) n, b, coords, &copy);
        buffer[127] = 0;
        return juce::String::fromUTF8(buffer);
    }
    case METAPATCH_KIND_RANGE:
        return juce::String((int) b).substring(0, n);
    case METAPATCH_KIND_LIST:
    {
        const metapatch_value_entry_t* e = metapatch_list_entry(valueType, b);
        return e != nullptr ? fromLatin1(e->label).substring(0, n) : juce::String();
    }
    default:
        return {};
    }
}

float NOEAudioParameter::getValueForText(const juce::String& text) const
{
    switch (valueType->kind)
    {
    case METAPATCH_KIND_CONTINUOUS:
        return getValue();
    case METAPATCH_KIND_RANGE:
    {
        // Leading decimal digits after optional blanks and a sign; 0 without digits.
        auto p = text.getCharPointer();
        while (*p == ' ' || *p == '\t')
            ++p;
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = *p++ == '-';
        uint32_t t = 0;
        while (*p >= '0' && *p <= '9')
            t = t * 10u + (uint32_t) (*p++ - '0');
        if (negative)
            t = 0u - t;
        const int low = (int) (uint8_t) t;
        if (valueType->max == valueType->min)
            return 0.0f;
        return (float) (low - (int) valueType->min) / (float) ((int) valueType->max - (int) valueType->min);
    }
    case METAPATCH_KIND_LIST:
        for (uint64_t i = 0; i < valueType->entry_count; ++i)
            if (fromLatin1(valueType->entries[i].label) == text)
                return valueType->entry_count < 2 ? 0.0f : (float) i / (float) (valueType->entry_count - 1);
        return getValue();
    default:
        return 0.0f;
    }
}
