#include "tuning/tuning_definition.h"

#include "tuning/tuning_name.h"

#include <cmath>
#include <cstring>

// The pitch arithmetic is single precision in a fixed order so that tables are
// reproducible to the last fraction unit (the library is built without
// floating-point contraction or fast-math).

namespace
{
synth_tuning_definition_t makeDefinition(uint8_t kind)
{
    synth_tuning_definition_t d;
    std::memset(&d, 0, sizeof(d));
    d.reference_frequency = synth_tuning_default_reference_frequency;
    d.reference_note = synth_tuning_default_reference_note;
    d.middle_note = synth_tuning_default_middle_note;
    d.kind = kind;
    return d;
}

// Stores pitch p (MIDI note units) at key k: clamp to 0..127, upper bound
// first; a NaN (which no definition produces) lands on 0 rather than reaching
// the integer conversion.
void storePitch(synth_tuning_table_t& t, int k, float p)
{
    if (p > 127.0f)
        p = 127.0f;
    if (!(p >= 0.0f))
        p = 0.0f;
    const int note = (int) p;
    t.note[k] = (uint8_t) note;
    t.fraction[k] = (uint16_t) (int) ((p - (float) note) * 16384.0f);
}

// 12 x log2(f x c), c the float nearest 1/440000: semitones of f millihertz above 440 Hz.
float semitonesAbove440(uint32_t millihertz)
{
    const float c = 1.0f / 440000.0f;
    return 12.0f * std::log2((float) millihertz * c);
}

void buildEqualReference(const synth_tuning_definition_t& d, synth_tuning_table_t& t)
{
    const float s = (float) (69 - (int) d.reference_note) + semitonesAbove440(d.reference_frequency);
    for (int k = 0; k < 128; ++k)
        storePitch(t, k, (float) k + s);
}

void buildPitchClassCents(const synth_tuning_definition_t& d, synth_tuning_table_t& t)
{
    const float s = (float) (69 - (int) d.reference_note) + semitonesAbove440(d.reference_frequency);
    for (int k = 0; k < 128; ++k)
    {
        const float cents = (float) (int8_t) d.payload[k % 12];
        storePitch(t, k, ((float) k + s) + cents * 0.01f);
    }
}

// Degree i of the scale in the payload, read from its bytes so that either
// view of the cell is well defined.
float degreePitch(const uint8_t* payload, int i)
{
    const uint8_t* cell = payload + offsetof(synth_tuning_scale_t, degree) + (size_t) i * sizeof(synth_tuning_degree_t);
    const uint8_t isRatio = cell[offsetof(synth_tuning_degree_t, is_ratio)];
    if (!isRatio)
    {
        int32_t value;
        std::memcpy(&value, cell, sizeof(value));
        return (float) value / 16384.0f;
    }
    uint16_t numerator, denominator;
    std::memcpy(&numerator, cell, sizeof(numerator));
    std::memcpy(&denominator, cell + sizeof(numerator), sizeof(denominator));
    if (numerator == 0 || denominator == 0)
        return 0.0f;
    return 12.0f * std::log2((float) numerator / (float) denominator);
}

void buildScale(const synth_tuning_definition_t& d, synth_tuning_table_t& t)
{
    std::memset(&t, 0, sizeof(t));
    int count = d.payload[offsetof(synth_tuning_scale_t, count)];
    if (count == 0)
        return;
    if (count > synth_tuning_max_degrees)
        count = synth_tuning_max_degrees; // never read past the degree array

    float pitch[synth_tuning_max_degrees];
    for (int i = 0; i < count; ++i)
        pitch[i] = degreePitch(d.payload, i);

    // step[i]: from tone i-1 up to tone i; step[0]: from the last tone up to the period.
    float step[synth_tuning_max_degrees];
    for (int i = 1; i < count; ++i)
        step[i] = pitch[i - 1] - (i >= 2 ? pitch[i - 2] : 0.0f);
    step[0] = count >= 2 ? pitch[count - 1] - pitch[count - 2] : pitch[0];

    const float reference = 69.0f + semitonesAbove440(d.reference_frequency);
    const int r = d.reference_note;
    int t0 = (r - (int) d.middle_note) % count;
    if (t0 < 0)
        t0 += count;

    // A reference note above 127 is walked down to the keyboard without
    // storing, so the table stays within its 128 keys.
    float p = reference;
    int tone = t0;
    for (int k = r; k <= 127; ++k)
    {
        storePitch(t, k, p);
        tone = tone + 1 == count ? 0 : tone + 1;
        p = p + step[tone];
    }
    p = reference;
    tone = t0;
    for (int k = r; k >= 0; --k)
    {
        if (k <= 127)
            storePitch(t, k, p);
        p = p - step[tone];
        tone = tone == 0 ? count - 1 : tone - 1;
    }
}

void buildEdo(const synth_tuning_definition_t& d, synth_tuning_table_t& t)
{
    uint32_t divisions;
    std::memcpy(&divisions, d.payload, sizeof(divisions));
    if (divisions == 0)
    {
        std::memset(&t, 0, sizeof(t));
        return;
    }
    const float s = 12.0f / (float) divisions;
    const float base = (69.0f + semitonesAbove440(d.reference_frequency)) - (float) d.reference_note * s;
    for (int k = 0; k < 128; ++k)
        storePitch(t, k, base + (float) k * s);
}
} // namespace

synth_tuning_definition_t synth_tuning_definition_default()
{
    synth_tuning_definition_t d = makeDefinition(SYNTH_TUNING_KIND_DEFAULT);
    std::memcpy(d.payload, &synth_tuning_default_table, sizeof(synth_tuning_default_table));
    return d;
}

synth_tuning_definition_t synth_tuning_definition_equal_reference(uint32_t reference_millihertz)
{
    synth_tuning_definition_t d = makeDefinition(SYNTH_TUNING_KIND_EQUAL_REFERENCE);
    std::memcpy(d.payload, &synth_tuning_default_table, sizeof(synth_tuning_default_table));
    d.reference_frequency = reference_millihertz;
    return d;
}

synth_tuning_definition_t synth_tuning_definition_table(const synth_tuning_table_t& table)
{
    synth_tuning_definition_t d = makeDefinition(SYNTH_TUNING_KIND_TABLE);
    std::memcpy(d.payload, &table, sizeof(table));
    return d;
}

synth_tuning_definition_t synth_tuning_definition_scale(const synth_tuning_scale_t& scale)
{
    synth_tuning_definition_t d = makeDefinition(SYNTH_TUNING_KIND_SCALE);
    std::memcpy(d.payload, &scale, sizeof(scale));
    return d;
}

synth_tuning_definition_t synth_tuning_definition_edo(uint32_t divisions)
{
    synth_tuning_definition_t d = makeDefinition(SYNTH_TUNING_KIND_EDO);
    std::memcpy(d.payload, &divisions, sizeof(divisions));
    return d;
}

synth_tuning_definition_t synth_tuning_definition_pitch_class_cents(const int8_t cents[12])
{
    synth_tuning_definition_t d = makeDefinition(SYNTH_TUNING_KIND_PITCH_CLASS_CENTS);
    std::memcpy(d.payload, cents, 12);
    return d;
}

void synth_tuning_build_table(const synth_tuning_definition_t& definition, synth_tuning_table_t& out)
{
    switch (definition.kind)
    {
    case SYNTH_TUNING_KIND_EQUAL_REFERENCE:
        buildEqualReference(definition, out);
        break;
    case SYNTH_TUNING_KIND_PITCH_CLASS_CENTS:
        buildPitchClassCents(definition, out);
        break;
    case SYNTH_TUNING_KIND_TABLE:
        std::memcpy(&out, definition.payload, sizeof(out));
        break;
    case SYNTH_TUNING_KIND_SCALE:
        buildScale(definition, out);
        break;
    case SYNTH_TUNING_KIND_EDO:
        buildEdo(definition, out);
        break;
    default:
        out = synth_tuning_default_table;
        break;
    }
}

void synth_tuning_write_slot(synth_tuning_t& slot, const synth_tuning_definition_t& definition, const char* name)
{
    synth_tuning_table_t table;
    synth_tuning_build_table(definition, table);
    synth_tuning_filter_name(name, slot.name);
    std::memcpy(slot.note, table.note, sizeof(slot.note));
    std::memcpy(slot.fraction, table.fraction, sizeof(slot.fraction));
}
