// synth_dsp_fx_may_draw names every effect type that takes values from the
// shared random table: the voice stops at a state-variable filter only where
// no effect between it and an earlier stop draws. Every other type is built
// and run with random records (every byte value), triggers, gates and loud
// input, and must leave the table and its generator where they were.
#include "base/random_table.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"
#include "support/module_harness.h"
#include "support/random_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using norva::test::FxDirectRig;
using norva::test::FxHarness;

bool table_moved(const norva::test::RandomState& before)
{
    return synth_random_table.read_index.load() != before.index || synth_random_generator_state() != before.generator;
}

TEST(EffectDraws, OnlyTheNamedTypesDraw)
{
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    int drawing = 0;
    for (int type = 1; type < METAPATCH_FX_TYPE_COUNT; ++type)
    {
        if (synth_dsp_fx_may_draw((uint8_t) type))
        {
            ++drawing;
            continue;
        }
        SCOPED_TRACE(metapatch_type_by_index(METAPATCH_SECTION_FX, type)->id);
        for (int record = 0; record < 24; ++record)
        {
            norva::test::RandomState before;
            before.save();
            FxHarness h((uint8_t) type); // built here: its construction counts too
            if (h.object() == nullptr)
                break;
            FxDirectRig rig(h);
            for (int k = 1; k < 20; ++k)
                h.record[k] = (uint8_t) (record == 0 ? 0 : record == 1 ? 127 : next() % 256);
            for (int slot = 0; slot < SYNTH_MOD_SLOT_COUNT; ++slot)
                h.slots.value[slot] = (float) (next() % 128);
            for (int b = 0; b < 40; ++b)
            {
                for (auto& t : h.triggers)
                    t = (uint8_t) (next() % 4 == 0);
                for (auto& g : h.gates)
                    g = (uint8_t) (next() % 2);
                for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
                {
                    rig.main[n] = std::sin(0.1f * (float) (b * SYNTH_BLOCK_SIZE + n)) * (float) (next() % 4);
                    rig.aux[n] = (float) (int) (next() % 200) / 100.0f - 1.0f;
                }
                rig.process();
            }
            ASSERT_FALSE(table_moved(before)) << "record " << record;
        }
    }
    EXPECT_EQ(drawing, 5);
}

// The named types do draw (each in its own way: on a strike, a burst, a
// random modulation shape, a grain), so the list says something.
TEST(EffectDraws, TheNamedTypesDraw)
{
    for (int type = 1; type < METAPATCH_FX_TYPE_COUNT; ++type)
    {
        if (!synth_dsp_fx_may_draw((uint8_t) type))
            continue;
        SCOPED_TRACE(metapatch_type_by_index(METAPATCH_SECTION_FX, type)->id);
        bool moved = false;
        uint32_t seed = 12345u + (uint32_t) type;
        for (int record = 0; record < 64 && !moved; ++record)
        {
            norva::test::RandomState before;
            before.save();
            FxHarness h((uint8_t) type);
            FxDirectRig rig(h);
            for (int k = 1; k < 20; ++k)
            {
                seed = seed * 1664525u + 1013904223u;
                if (record > 0)
                    h.record[k] = (uint8_t) (seed >> 24);
            }
            for (int b = 0; b < 40 && !moved; ++b)
            {
                h.triggers[SYNTH_TRIGGER_MONO] = (uint8_t) (b % 10 == 0);
                for (auto& g : h.gates)
                    g = 1;
                for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
                    rig.main[n] = rig.aux[n] = 0.5f * std::sin(0.05f * (float) (b * SYNTH_BLOCK_SIZE + n));
                rig.process();
                moved = table_moved(before);
            }
        }
        EXPECT_TRUE(moved);
    }
}

} // namespace
