#include <gtest/gtest.h>

#include "patch/default_patch.h"
#include "patch/load_estimate.h"

namespace {

constexpr float scale = 1.0638298f;

metapatch_patch_t empty_patch()
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    return p;
}

float osc_cost(int type, std::initializer_list<std::pair<int, int>> bytes = {})
{
    uint8_t slot[20] = { (uint8_t) type };
    for (auto [k, v] : bytes)
        slot[k] = (uint8_t) v;
    const metapatch_module_type_t* t = &metapatch_osc_types[type];
    return t->cost_fn ? t->cost_fn(slot, t) : t->cost;
}

} // namespace

TEST(LoadEstimate, EmptyPatch)
{
    const metapatch_patch_t p = empty_patch();
    const float expected = (7.6f + 13.0f + 2.67f + 0.25f + 3 * 0.4167f) * scale;
    EXPECT_NEAR(metapatch_estimate_load(&p), expected, 1e-4f);
    EXPECT_NEAR(metapatch_estimate_load(&p), 26.35f, 0.01f);
    EXPECT_EQ(metapatch_estimate_load(nullptr), 100.0f);
}

TEST(LoadEstimate, ReverbBypassAndMappings)
{
    metapatch_patch_t p = empty_patch();
    const float base = metapatch_estimate_load(&p);
    p.bytes[64] = 1;
    EXPECT_NEAR(metapatch_estimate_load(&p), base - 13.0f * scale, 1e-4f);
    // A free mapping costs nothing, whatever its other bytes hold.
    p.bytes[608] = 0;
    EXPECT_NEAR(metapatch_estimate_load(&p), base - (13.0f + 0.4167f) * scale, 1e-4f);
}

TEST(LoadEstimate, Replicants)
{
    metapatch_patch_t p = empty_patch();
    const float base = metapatch_estimate_load(&p) - 2.67f * scale;
    // melodica with oversampling, then two replicants: three times 17.34.
    uint8_t* o = p.slot(METAPATCH_SECTION_OSC, 0);
    o[0] = 21;
    o[6] = 1;
    p.slot(METAPATCH_SECTION_OSC, 1)[0] = 53;
    p.slot(METAPATCH_SECTION_OSC, 2)[0] = 53;
    EXPECT_NEAR(metapatch_estimate_load(&p), base + 3 * 17.34f * scale, 1e-3f);
    // A replicant in the first slot costs its constant, 0, and so does the one copying it.
    o[0] = 53;
    EXPECT_NEAR(metapatch_estimate_load(&p), base, 1e-3f);
    // Slots with a type byte out of range are skipped.
    o[0] = 54;
    p.slot(METAPATCH_SECTION_FX, 0)[0] = 200;
    p.slot(METAPATCH_SECTION_MOD, 0)[0] = 47;
    EXPECT_NEAR(metapatch_estimate_load(&p), base - 0.25f * scale, 1e-3f);
}

TEST(LoadEstimate, OscillatorCostFunctions)
{
    const struct
    {
        int type;
        std::initializer_list<std::pair<int, int>> bytes;
        float cost;
    } cases[] = {
        { 12, { { 8, 3 }, { 9, 4 } }, 67 },  { 12, { { 8, 3 }, { 9, 0 } }, 23 }, { 12, { { 8, 2 }, { 9, 2 } }, 29 },
        { 12, { { 8, 1 }, { 9, 9 } }, 12 },  { 12, { { 8, 0 }, { 9, 3 } }, 21 }, { 13, { { 8, 2 } }, 28 },
        { 13, { { 8, 3 }, { 4, 1 } }, 40 },  { 13, { { 8, 9 }, { 4, 5 } }, 18 }, { 38, { { 6, 0 } }, 8.34f },
        { 38, { { 6, 2 } }, 6.5f },          { 38, { { 6, 4 } }, 4 },            { 38, { { 6, 5 } }, 8.34f },
        { 21, { { 6, 0 } }, 5.67f },         { 21, { { 6, 2 } }, 17.34f },       { 27, {}, 2.67f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(osc_cost(c.type, c.bytes), c.cost) << metapatch_osc_types[c.type].id;
}

TEST(LoadEstimate, EffectCostFunctions)
{
    auto cost = [](metapatch_cost_fn_t f, int k, int v) {
        uint8_t b[20] = {};
        b[k] = (uint8_t) v;
        return f(b, nullptr);
    };
    const struct
    {
        metapatch_cost_fn_t f;
        int k, v;
        float cost;
    } cases[] = {
        { metapatch_cost_fx_fm_operator, 11, 0, 10.8f },        { metapatch_cost_fx_fm_operator, 11, 2, 52 },
        { metapatch_cost_fx_fm_operator, 11, 3, 10.8f },        { metapatch_cost_fx_crossfolder, 6, 1, 29.66667f },
        { metapatch_cost_fx_ringmod, 7, 2, 42 },                { metapatch_cost_fx_xormod, 6, 1, 30.5f },
        { metapatch_cost_fx_cmpmod, 6, 1, 32 },                 { metapatch_cost_fx_crossfader_drive, 6, 2, 36.5f },
        { metapatch_cost_fx_saturating_amplifier, 4, 1, 18 },   { metapatch_cost_fx_drive, 4, 9, 2 },
        { metapatch_cost_fx_compressor, 10, 1, 8.2f },          { metapatch_cost_fx_compressor, 11, 1, 6 },
        { metapatch_cost_fx_noise_gate, 10, 1, 7.6f },          { metapatch_cost_fx_noise_gate, 11, 1, 5.4f },
        { metapatch_cost_fx_granular_processor, 6, 25, 13 },    { metapatch_cost_fx_granular_processor, 6, 51, 15 },
        { metapatch_cost_fx_granular_processor, 6, 127, 48.1958f }, { metapatch_cost_fx_string_resonator, 8, 3, 39 },
        { metapatch_cost_fx_modal_resonator, 8, 0, 14 },        { metapatch_cost_mapping, 0, 1, 0.4167f },
        { metapatch_cost_general_reverb, 0, 1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cost(c.f, c.k, c.v), c.cost, 1e-4f) << "byte " << c.k << " = " << c.v;
    uint8_t b[20] = {};
    b[8] = 3;
    b[12] = 4;
    EXPECT_FLOAT_EQ(metapatch_cost_fx_modal_resonator(b, nullptr), 68);
    b[4] = 1;
    EXPECT_FLOAT_EQ(metapatch_cost_fx_string_resonator(b, nullptr), 41);
}
