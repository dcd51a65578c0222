// synth_dsp_mod_may_draw names every modulator type that takes values from
// the shared random table: a voice stops at a first state-variable filter
// only where its control layer draws nothing, and a modulator of a named type
// in the patch says it may. Every other type is built and run with random
// records (every byte value), slots, triggers, gates and inputs, and must
// leave the table and its generator where they were; each named type draws.
#include "engine/dsp_factories.h"
#include "support/draw_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using norva::test::DrawInputs;
using norva::test::ModHarness;

TEST(ModulatorDraws, OnlyTheNamedTypesDraw)
{
    norva::test::expect_only_named_types_draw<ModHarness>(
        METAPATCH_SECTION_MOD, METAPATCH_MOD_TYPE_COUNT, synth_dsp_mod_may_draw, 4,
        [](ModHarness& h, int b, DrawInputs& in) {
            h.clear_triggers = false;
            for (auto& s : h.sources)
                s = in.bipolar();
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                h.input_left[n] = std::sin(0.1f * (float) (b * SYNTH_BLOCK_SIZE + n)) * (float) (in.next() % 4);
                h.main_bus[n] = h.input_right[n] = in.bipolar();
            }
            h.clock_ticks += in.next() % 7;
            return h.render_block();
        });
}

// The named types do draw (a new LFO draws its first random step), so the
// list says something; types past the catalogue's are not named.
TEST(ModulatorDraws, TheNamedTypesDraw)
{
    norva::test::for_each_named_type(METAPATCH_SECTION_MOD, METAPATCH_MOD_TYPE_COUNT, synth_dsp_mod_may_draw,
                                     [](uint8_t type) {
        norva::test::RandomState before;
        before.save();
        ModHarness h(type);
        ASSERT_NE(h.object(), nullptr);
        EXPECT_TRUE(norva::test::random_table_moved(before));
    });
    for (int type = METAPATCH_MOD_TYPE_COUNT; type < 256; ++type)
        EXPECT_FALSE(synth_dsp_mod_may_draw((uint8_t) type)) << type;
    EXPECT_FALSE(synth_dsp_mod_may_draw(0));
}

} // namespace
