#pragma once
// The shared random table and its generator, saved and put back, so that two
// renders can start from the same random values.
#include "base/random_table.h"

#include <cstdint>

namespace norva::test
{
struct RandomState
{
    uint32_t values[synth_random_table_size];
    uint64_t index;
    uint64_t generator;

    void save()
    {
        for (int i = 0; i < synth_random_table_size; ++i)
            values[i] = synth_random_table.values[i].load(std::memory_order_relaxed);
        index = synth_random_table.read_index.load(std::memory_order_relaxed);
        generator = synth_random_generator_state();
    }
    void restore() const
    {
        synth_random_table_preload(values, index);
        synth_random_generator_set_state(generator);
    }
};
} // namespace norva::test
