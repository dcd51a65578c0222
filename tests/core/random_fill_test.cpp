// A block of raw random draws taken at once matches single draws: values,
// refills, read index and generator state, across a refill too.
#include "base/random_table.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(RandomFill, MatchesSingleDraws)
{
    for (uint64_t start : {uint64_t{1}, uint64_t{700}, uint64_t{767}, uint64_t{768}})
    {
        auto reset = [start] {
            synth_random_generator_set_state(99);
            synth_random_table_init();
            synth_random_skip((int) start - 1);
        };
        reset();
        uint32_t single[150];
        for (uint32_t& x : single)
            x = synth_random_next();
        const uint64_t index = synth_random_table.read_index.load();
        const uint64_t generator = synth_random_generator_state();
        const uint32_t next = synth_random_next();

        reset();
        uint32_t batch[150];
        synth_random_fill(batch, 144);
        synth_random_fill(batch + 144, 6);
        for (int i = 0; i < 150; ++i)
            ASSERT_EQ(batch[i], single[i]) << "start " << start << " draw " << i;
        EXPECT_EQ(synth_random_table.read_index.load(), index);
        EXPECT_EQ(synth_random_generator_state(), generator);
        EXPECT_EQ(synth_random_next(), next);
    }
}
