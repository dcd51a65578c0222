// synth_dsp_mod_may_draw names every modulator type that takes values from
// the shared random table: a voice stops at a first state-variable filter
// only where its control layer draws nothing, and a modulator of a named type
// in the patch says it may. Every other type is built and run with random
// records (every byte value), slots, triggers, gates and inputs, and must
// leave the table and its generator where they were; each named type draws.
#include "base/random_table.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"
#include "support/module_harness.h"
#include "support/random_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using norva::test::ModHarness;

bool table_moved(const norva::test::RandomState& before)
{
    return synth_random_table.read_index.load() != before.index || synth_random_generator_state() != before.generator;
}

struct Inputs
{
    uint32_t seed;
    uint32_t next()
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
    // Record bytes (0 and 127 throughout for the first two records), slots,
    // triggers, gates and the inputs of a block.
    void fill(ModHarness& h, int record, int block)
    {
        if (block == 0)
            for (int k = 1; k < 20; ++k)
                h.record[k] = (uint8_t) (record == 0 ? 0 : record == 1 ? 127 : next() % 256);
        for (int slot = 0; slot < SYNTH_MOD_SLOT_COUNT; ++slot)
            h.slots.value[slot] = (float) (next() % 128);
        for (auto& t : h.triggers)
            t = (uint8_t) (next() % 4 == 0);
        for (auto& g : h.gates)
            g = (uint8_t) (next() % 2);
        for (auto& s : h.sources)
            s = (float) (int) (next() % 200) / 100.0f - 1.0f;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            h.input_left[n] = std::sin(0.1f * (float) (block * SYNTH_BLOCK_SIZE + n)) * (float) (next() % 4);
            h.main_bus[n] = h.input_right[n] = (float) (int) (next() % 200) / 100.0f - 1.0f;
        }
        h.clock_ticks += next() % 7;
    }
};

TEST(ModulatorDraws, OnlyTheNamedTypesDraw)
{
    Inputs in{ 0x2545F491u };
    int drawing = 0;
    for (int type = 1; type < METAPATCH_MOD_TYPE_COUNT; ++type)
    {
        if (synth_dsp_mod_may_draw((uint8_t) type))
        {
            ++drawing;
            continue;
        }
        SCOPED_TRACE(metapatch_type_by_index(METAPATCH_SECTION_MOD, type)->id);
        for (int record = 0; record < 24; ++record)
        {
            norva::test::RandomState before;
            before.save();
            ModHarness h((uint8_t) type); // built here: its construction counts too
            if (h.object() == nullptr)
                break;
            h.clear_triggers = false;
            for (int b = 0; b < 40; ++b)
            {
                in.fill(h, record, b);
                ASSERT_TRUE(h.render_block());
            }
            ASSERT_FALSE(table_moved(before)) << "record " << record;
        }
    }
    EXPECT_EQ(drawing, 4);
}

// The named types do draw (a new LFO draws its first random step), so the
// list says something; types past the catalogue's are not named.
TEST(ModulatorDraws, TheNamedTypesDraw)
{
    for (int type = 1; type < METAPATCH_MOD_TYPE_COUNT; ++type)
    {
        if (!synth_dsp_mod_may_draw((uint8_t) type))
            continue;
        SCOPED_TRACE(metapatch_type_by_index(METAPATCH_SECTION_MOD, type)->id);
        norva::test::RandomState before;
        before.save();
        ModHarness h((uint8_t) type);
        ASSERT_NE(h.object(), nullptr);
        EXPECT_TRUE(table_moved(before));
    }
    for (int type = METAPATCH_MOD_TYPE_COUNT; type < 256; ++type)
        EXPECT_FALSE(synth_dsp_mod_may_draw((uint8_t) type)) << type;
    EXPECT_FALSE(synth_dsp_mod_may_draw(0));
}

} // namespace
