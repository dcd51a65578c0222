// synth_dsp_fx_may_draw names every effect type that takes values from the
// shared random table: the voice stops at a state-variable filter only where
// no effect between it and an earlier stop draws. Every other type is built
// and run with random records (every byte value), triggers, gates and loud
// input, and must leave the table and its generator where they were.
#include "engine/dsp_factories.h"
#include "support/draw_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using norva::test::DrawInputs;
using norva::test::FxDirectRig;
using norva::test::FxHarness;

TEST(EffectDraws, OnlyTheNamedTypesDraw)
{
    norva::test::expect_only_named_types_draw<FxHarness>(
        METAPATCH_SECTION_FX, METAPATCH_FX_TYPE_COUNT, synth_dsp_fx_may_draw, 5,
        [](FxHarness& h, int b, DrawInputs& in) {
            FxDirectRig rig(h);
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                rig.main[n] = std::sin(0.1f * (float) (b * SYNTH_BLOCK_SIZE + n)) * (float) (in.next() % 4);
                rig.aux[n] = in.bipolar();
            }
            rig.process();
            return true;
        });
}

// The named types do draw (each in its own way: on a strike, a burst, a
// random modulation shape, a grain), so the list says something.
TEST(EffectDraws, TheNamedTypesDraw)
{
    norva::test::for_each_named_type(METAPATCH_SECTION_FX, METAPATCH_FX_TYPE_COUNT, synth_dsp_fx_may_draw,
                                     [](uint8_t type) {
        bool moved = false;
        uint32_t seed = 12345u + (uint32_t) type;
        for (int record = 0; record < 64 && !moved; ++record)
        {
            norva::test::RandomState before;
            before.save();
            FxHarness h(type);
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
                moved = norva::test::random_table_moved(before);
            }
        }
        EXPECT_TRUE(moved);
    });
}

} // namespace
