#include "patch/load_estimate.h"

float metapatch_estimate_load(const metapatch_patch_t* patch)
{
    if (!patch)
        return 100.0f;
    float sum = 0.0f;
    float osc_cost[METAPATCH_OSC_SLOTS] = { 0.0f, 0.0f, 0.0f };
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
        {
            const metapatch_module_type_t* type = metapatch_slot_type(*patch, c, s);
            if (!type)
                continue;
            const uint8_t* bytes = patch->slot(c, s);
            float cost;
            // A replicant runs a second copy of the oscillator before it.
            if (c == METAPATCH_SECTION_OSC && s > 0 && bytes[0] == METAPATCH_OSC_REPLICANT)
                cost = osc_cost[s - 1];
            else
                cost = type->cost_fn ? type->cost_fn(bytes, type) : type->cost;
            if (c == METAPATCH_SECTION_OSC)
                osc_cost[s] = cost;
            sum += cost;
        }
    }
    return sum * 1.0638298f;
}

// ---------------------------------------------------------------------------------------------
// Cost functions. Values are measurements on the hardware; bytes outside the edit interpreter's
// ranges fall back to the cheapest setting.

namespace {

// Cost by an oversampling byte: 1x, 2x, 4x; anything else costs as 1x.
float by_oversampling(uint8_t b, float x1, float x2, float x4)
{
    return b == 1 ? x2 : b == 2 ? x4 : x1;
}

// Resonator cost by quality q (1-4, anything else is the lowest row) for one voice count.
float by_quality(uint8_t q, const float (&row)[5])
{
    return q >= 1 && q <= 4 ? row[q] : row[0];
}

} // namespace

float metapatch_cost_general_reverb(const uint8_t* b, const metapatch_module_type_t*)
{
    return b[0] ? 0.0f : 13.0f;
}

float metapatch_cost_mapping(const uint8_t* b, const metapatch_module_type_t*)
{
    return b[0] ? 0.4167f : 0.0f;
}

float metapatch_cost_osc_zarni_x3(const uint8_t* b, const metapatch_module_type_t*)
{
    const uint8_t w = b[6];
    return w >= 1 && w <= 3 ? 6.5f : w == 4 ? 4.0f : 8.34f;
}

float metapatch_cost_osc_modal_resonator(const uint8_t* b, const metapatch_module_type_t*)
{
    static const float v3[5] = { 23, 32, 41, 49, 67 }, v2[5] = { 18, 24, 29, 35, 47 }, v1[5] = { 12, 15, 18, 21, 27 };
    const uint8_t v = b[8];
    return by_quality(b[9], v == 3 ? v3 : v == 2 ? v2 : v1);
}

float metapatch_cost_osc_string_resonator(const uint8_t* b, const metapatch_module_type_t*)
{
    const uint8_t v = b[8];
    const bool s = b[4] != 0;
    return v == 2 ? (s ? 29.0f : 28.0f) : v == 3 ? (s ? 40.0f : 39.0f) : (s ? 18.0f : 17.0f);
}

float metapatch_cost_osc_melodica(const uint8_t* b, const metapatch_module_type_t*)
{
    return b[6] ? 17.34f : 5.67f;
}

float metapatch_cost_fx_modal_resonator(const uint8_t* b, const metapatch_module_type_t*)
{
    static const float v3[5] = { 24, 32, 41, 50, 68 }, v2[5] = { 19, 24, 30, 36, 48 }, v1[5] = { 14, 16, 19, 22, 28 };
    const uint8_t v = b[8];
    return by_quality(b[12], v == 3 ? v3 : v == 2 ? v2 : v1);
}

float metapatch_cost_fx_string_resonator(const uint8_t* b, const metapatch_module_type_t*)
{
    const uint8_t v = b[8];
    const bool s = b[4] != 0;
    return v == 2 ? (s ? 30.0f : 29.0f) : v == 3 ? (s ? 41.0f : 39.0f) : (s ? 19.0f : 18.0f);
}

float metapatch_cost_fx_granular_processor(const uint8_t* b, const metapatch_module_type_t*)
{
    const float x = b[6] >= 127 ? 1.0f : (float) b[6] * 0.0078125f;
    if (x <= 0.2f)
        return 13.0f;
    if (x <= 0.4f)
        return 15.0f;
    return (50.6993f * x - 16.7902f) * x + 14.2867f;
}

float metapatch_cost_fx_fm_operator(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[11], 10.8f, 34.5f, 52.0f);
}

float metapatch_cost_fx_crossfolder(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[6], 5.8f, 29.66667f, 36.5f);
}

float metapatch_cost_fx_ringmod(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[7], 7.2f, 32.5f, 42.0f);
}

float metapatch_cost_fx_xormod(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[6], 6.2f, 30.5f, 38.0f);
}

float metapatch_cost_fx_cmpmod(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[6], 6.2f, 32.0f, 38.0f);
}

float metapatch_cost_fx_crossfader_drive(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[6], 5.6f, 29.3333f, 36.5f);
}

float metapatch_cost_fx_saturating_amplifier(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[4], 3.2f, 18.0f, 20.5f);
}

float metapatch_cost_fx_drive(const uint8_t* b, const metapatch_module_type_t*)
{
    return by_oversampling(b[4], 2.0f, 16.0f, 17.0f);
}

float metapatch_cost_fx_compressor(const uint8_t* b, const metapatch_module_type_t*)
{
    return b[10] ? 8.2f : 6.0f;
}

// Counts the `inverted` byte (10); the gate's lookahead (byte 11) does not change the cost.
float metapatch_cost_fx_noise_gate(const uint8_t* b, const metapatch_module_type_t*)
{
    return b[10] ? 7.6f : 5.4f;
}
