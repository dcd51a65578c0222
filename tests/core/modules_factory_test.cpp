// The three factory tables: which ids build an object, where, with what
// extent and amplitude handling; rebuilding a slot starts afresh; every built
// oscillator survives hostile record bytes and pitches.
#include "dsp/conventions.h"
#include "dsp/osc/basic.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace {

using norva::test::OscHarness;

// The oscillator types that shape their own amplitude.
const std::set<int> kHandlesAmplitude = {2, 3, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26};
// The classes built so far; every later class adds to these.
const std::set<int> kBuiltOsc = {1, 2, 3, 4, 21, 27, 28, 29, 30, 31, 47};

struct alignas(SYNTH_OBJECT_ALIGN) OscSlot
{
    unsigned char bytes[SYNTH_OSC_OBJECT_BYTES];
};

TEST(ModuleFactories, OscillatorIdsGiveAnObjectOrNothing)
{
    auto slot = std::make_unique<OscSlot>();
    std::vector<unsigned char> share(SYNTH_OSC_SCRATCH_BYTES);
    for (int type = 0; type < 256; ++type)
    {
        SCOPED_TRACE(type);
        synth_dsp_osc* o = synth_dsp_create_osc((uint8_t) type, slot->bytes, share.data());
        synth_dsp_class_info_t info{12345, 12345};
        const bool has_info = synth_dsp_osc_class_info((uint8_t) type, &info);
        EXPECT_EQ(o != nullptr, has_info);
        if (type == 0 || type >= METAPATCH_OSC_REPLICANT)
        {
            EXPECT_EQ(o, nullptr);
        }
        if (kBuiltOsc.count(type))
        {
            EXPECT_NE(o, nullptr);
        }
        if (!o)
        {
            EXPECT_EQ(info.object_bytes, 12345u); // untouched
            continue;
        }
        EXPECT_EQ((void*) o, (void*) slot->bytes);
        EXPECT_EQ(o->handles_amplitude(), kHandlesAmplitude.count(type) == 1);
        EXPECT_LE(info.object_bytes, SYNTH_OSC_OBJECT_BYTES);
        EXPECT_LE(info.scratch_bytes, SYNTH_OSC_SCRATCH_BYTES);
        o->~synth_dsp_osc();
    }
}

TEST(ModuleFactories, EffectAndModulatorIdsGiveAnObjectOrNothing)
{
    struct alignas(SYNTH_OBJECT_ALIGN) Slot
    {
        unsigned char bytes[SYNTH_FX_OBJECT_BYTES];
    };
    auto slot = std::make_unique<Slot>();
    std::vector<unsigned char> share(SYNTH_FX_SCRATCH_BYTES);
    for (int type = 0; type < 256; ++type)
    {
        SCOPED_TRACE(type);
        synth_dsp_class_info_t info{};
        synth_dsp_fx* fx = synth_dsp_create_fx((uint8_t) type, slot->bytes, share.data());
        EXPECT_EQ(fx != nullptr, synth_dsp_fx_class_info((uint8_t) type, &info));
        if (type == 0 || type >= METAPATCH_FX_TYPE_COUNT)
        {
            EXPECT_EQ(fx, nullptr);
        }
        if (fx)
        {
            EXPECT_EQ((void*) fx, (void*) slot->bytes);
            EXPECT_LE(info.object_bytes, SYNTH_FX_OBJECT_BYTES);
            EXPECT_LE(info.scratch_bytes, SYNTH_FX_SCRATCH_BYTES);
            fx->~synth_dsp_fx();
        }

        synth_dsp_mod* mod = synth_dsp_create_mod((uint8_t) type, slot->bytes, share.data());
        EXPECT_EQ(mod != nullptr, synth_dsp_mod_class_info((uint8_t) type, &info));
        if (type == 0 || type >= METAPATCH_MOD_TYPE_COUNT)
        {
            EXPECT_EQ(mod, nullptr);
        }
        if (mod)
        {
            EXPECT_EQ((void*) mod, (void*) slot->bytes);
            EXPECT_LE(info.object_bytes, SYNTH_MOD_OBJECT_BYTES);
            EXPECT_LE(info.scratch_bytes, SYNTH_MOD_SCRATCH_BYTES);
            mod->~synth_dsp_mod();
        }
    }
}

TEST(ModuleFactories, NullSlotBuildsNothing)
{
    std::vector<unsigned char> share(SYNTH_OSC_SCRATCH_BYTES);
    EXPECT_EQ(synth_dsp_create_osc(27, nullptr, share.data()), nullptr);
}

TEST(ModuleFactories, BasicOscillatorsStartFromTheirStartingState)
{
    OscHarness sine(27), tri(28), sq(29), saw(30);
    EXPECT_EQ(sine.as<synth_dsp_osc_sine>()->phase, 0.0f);
    EXPECT_EQ(sine.as<synth_dsp_osc_sine>()->previous_increment, 0.001f);
    const auto* t = tri.as<synth_dsp_osc_triangle>();
    EXPECT_EQ(t->phase, 0.5f);
    EXPECT_EQ(t->previous_increment, 0.001f);
    EXPECT_EQ(t->next_value, 0.0f);
    EXPECT_FALSE(t->rising); // consistent with phase 0.5: the first sample is exactly -1
    const auto* s = sq.as<synth_dsp_osc_square>();
    EXPECT_EQ(s->phase, 0.5f);
    EXPECT_EQ(s->previous_increment, 0.001f);
    EXPECT_EQ(s->previous_width, 0.5f);
    EXPECT_EQ(s->next_value, 0.0f);
    EXPECT_TRUE(s->high);
    EXPECT_EQ(s->smoothed_width, 0.0f);
    const auto* w = saw.as<synth_dsp_osc_sawtooth>();
    EXPECT_EQ(w->phase, 0.5f);
    EXPECT_EQ(w->previous_increment, 0.001f);
    EXPECT_EQ(w->next_value, 0.0f);
}

TEST(ModuleFactories, RebuildingASlotStartsAfresh)
{
    // Sine, then sawtooth, then sine again in the same memory: the second
    // sine plays what a fresh sine plays, not where the first one stopped.
    OscHarness fresh(27);
    std::vector<float> expected;
    ASSERT_TRUE(fresh.render(5, &expected));

    OscHarness h(27);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 57.3f;
    ASSERT_TRUE(h.render(37));
    h.rebuild(30);
    ASSERT_TRUE(h.render(11));
    h.rebuild(27);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 69.0f;
    std::vector<float> again;
    ASSERT_TRUE(h.render(5, &again));
    EXPECT_EQ(again, expected);
}

TEST(ModuleFactories, BuiltOscillatorsSurviveHostileInputs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        uint8_t byte_value; // every parameter byte
        float slot_value;   // value of every modulated slot
        float pitch;        // every pitch source
    };
    const Case cases[] = {
        {0, 0.0f, 69.0f},      {127, 0.0f, 69.0f},   {255, 0.0f, 69.0f},    {0x80, nan, 69.0f},
        {0x9F, inf, 69.0f},    {0x85, -inf, 69.0f},  {64, 0.0f, -1000.0f},  {64, 0.0f, 1000.0f},
        {64, 0.0f, nan},       {64, 0.0f, inf},      {0xFF, 1e30f, -inf},   {10, 0.0f, 0.0f},
    };
    for (int type = 1; type < 256; ++type)
    {
        synth_dsp_class_info_t info;
        if (!synth_dsp_osc_class_info((uint8_t) type, &info))
            continue;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << "type " << type << " byte " << (int) c.byte_value << " slot "
                                              << c.slot_value << " pitch " << c.pitch);
            OscHarness h((uint8_t) type);
            for (int k = 1; k < 20; ++k)
                h.record[k] = c.byte_value;
            for (float& v : h.slots.value)
                v = c.slot_value;
            for (float& p : h.pitches)
                p = c.pitch;
            EXPECT_TRUE(h.render(30));
        }
    }
}

} // namespace
