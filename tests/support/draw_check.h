#pragma once
// The check behind each kind's may-draw list (effects, modulators): the types
// it does not name are built and run with random records (every byte value),
// slots, triggers, gates and inputs, and must leave the shared random table
// and its generator where they were; the types it names are counted.
#include "base/random_table.h"
#include "patch/catalogue.h"
#include "support/module_harness.h"
#include "support/random_state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace norva::test
{
// A value read from the table or a refill since `before`.
inline bool random_table_moved(const RandomState& before)
{
    return synth_random_table.read_index.load() != before.index || synth_random_generator_state() != before.generator;
}

// The random inputs (xorshift).
struct DrawInputs
{
    uint32_t seed = 0x2545F491u;

    uint32_t next()
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
    // A value -1..1 in steps of 0.01.
    float bipolar() { return (float) (int) (next() % 200) / 100.0f - 1.0f; }
    // Record bytes 1..19: all 0 in record 0, all 127 in record 1, then random.
    void fill_record(ModuleInputs& h, int record)
    {
        for (int k = 1; k < 20; ++k)
            h.record[k] = (uint8_t) (record == 0 ? 0 : record == 1 ? 127 : next() % 256);
    }
    // Slots, triggers and gates of a block.
    void fill_block(ModuleInputs& h)
    {
        for (int slot = 0; slot < SYNTH_MOD_SLOT_COUNT; ++slot)
            h.slots.value[slot] = (float) (next() % 128);
        for (auto& t : h.triggers)
            t = (uint8_t) (next() % 4 == 0);
        for (auto& g : h.gates)
            g = (uint8_t) (next() % 2);
    }
};

// Every type of `section` (1 .. type_count - 1) that may_draw does not name,
// 24 records of 40 blocks each, built (its construction counts too) and run
// from a saved table by `block(harness, b, inputs)`, which gives the kind's
// own inputs and calls it; `named` is the number of types may_draw names.
template <class Harness, class Block>
void expect_only_named_types_draw(int section, int type_count, bool (*may_draw)(uint8_t), int named, Block block)
{
    DrawInputs in;
    int drawing = 0;
    for (int type = 1; type < type_count; ++type)
    {
        if (may_draw((uint8_t) type))
        {
            ++drawing;
            continue;
        }
        SCOPED_TRACE(metapatch_type_by_index(section, type)->id);
        for (int record = 0; record < 24; ++record)
        {
            RandomState before;
            before.save();
            Harness h((uint8_t) type);
            if (h.object() == nullptr)
                break;
            in.fill_record(h, record);
            for (int b = 0; b < 40; ++b)
            {
                in.fill_block(h);
                ASSERT_TRUE(block(h, b, in)) << "record " << record << ", block " << b;
            }
            ASSERT_FALSE(random_table_moved(before)) << "record " << record;
        }
    }
    EXPECT_EQ(drawing, named);
}

// `check(type)` for every type of `section` that may_draw names, its name
// traced.
template <class Check>
void for_each_named_type(int section, int type_count, bool (*may_draw)(uint8_t), Check check)
{
    for (int type = 1; type < type_count; ++type)
    {
        if (!may_draw((uint8_t) type))
            continue;
        SCOPED_TRACE(metapatch_type_by_index(section, type)->id);
        check((uint8_t) type);
    }
}
} // namespace norva::test
