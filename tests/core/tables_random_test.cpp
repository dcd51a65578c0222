#include "base/random_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <thread>

namespace {

uint64_t lcg(uint64_t s)
{
    return (s * 25214903917ull + 11) & ((uint64_t(1) << 48) - 1);
}

uint64_t read_index()
{
    return synth_random_table.read_index.load();
}

} // namespace

TEST(RandomTable, StartUpLeavesIndexAtOneAndRefillsOnThe768thCall)
{
    synth_random_table_init();
    EXPECT_EQ(read_index(), 1u);
    const uint32_t first_fill_entry5 = synth_random_table.values[5].load();

    // Calls 1..767 read entries 1..767 of the current fill.
    for (int i = 1; i < 768; ++i)
    {
        const uint32_t expected = synth_random_table.values[i].load();
        EXPECT_EQ(synth_random_next(), expected);
    }
    EXPECT_EQ(read_index(), 768u);

    // The 768th call refills and returns the new entry 0.
    synth_random_generator_set_state(12345);
    uint64_t s = lcg(lcg(12345));
    const uint32_t v = synth_random_next();
    EXPECT_EQ(v, (uint32_t) (s >> 16));
    EXPECT_EQ(synth_random_table.values[0].load(), v);
    EXPECT_EQ(read_index(), 1u);
    // The rest of the refill follows the generator, two steps per entry.
    for (int i = 1; i < 768; ++i)
    {
        s = lcg(lcg(s));
        ASSERT_EQ(synth_random_table.values[i].load(), (uint32_t) (s >> 16)) << i;
    }
    EXPECT_EQ(synth_random_generator_state(), s);
    EXPECT_NE(synth_random_table.values[5].load(), first_fill_entry5);
}

TEST(RandomTable, PreloadGivesDeterministicValues)
{
    uint32_t values[synth_random_table_size];
    for (int i = 0; i < synth_random_table_size; ++i)
        values[i] = 1000u + (uint32_t) i;
    synth_random_table_preload(values, 0);
    EXPECT_EQ(synth_random_next(), 1000u);
    EXPECT_EQ(synth_random_next(), 1001u);
    synth_random_table_preload(values, 767);
    EXPECT_EQ(synth_random_next(), 1767u);

    // Any index past the end refills before reading.
    synth_random_generator_set_state(1);
    synth_random_table_preload(values, ~uint64_t(0));
    EXPECT_EQ(synth_random_next(), (uint32_t) (lcg(lcg(1)) >> 16));
    EXPECT_EQ(read_index(), 1u);
}

TEST(RandomTable, FillLooksRandom)
{
    synth_random_table_init();
    std::set<uint32_t> distinct;
    double sum = 0;
    for (int i = 0; i < 768 * 4; ++i)
    {
        const uint32_t v = synth_random_next();
        distinct.insert(v);
        sum += v / 4294967296.0;
    }
    EXPECT_GT(distinct.size(), 3000u);
    EXPECT_NEAR(sum / (768 * 4), 0.5, 0.05);
    for (int i = 0; i < 10000; ++i)
    {
        const float n = synth_random_bipolar();
        ASSERT_GE(n, -1.0f);
        ASSERT_LT(n, 1.0f);
    }
}

// Every consumer of the shared noise (noise oscillator, LFO, resonator bursts,
// the voice's noise input) gets values in [-1, 1): the top 128 random values
// round to 2^32 in float and must not play +1.
TEST(RandomTable, BipolarStaysBelowPlusOne)
{
    struct Case { uint32_t r; float expected; };
    const Case cases[] = {
        { 0u, -1.0f },
        { 0x80000000u, 0.0f },
        { 0xFFFFFF7Fu, 0.99999988f }, // the largest value that rounds down
        { 0xFFFFFF80u, 0.99999994f },
        { 0xFFFFFFFFu, 0.99999994f },
    };
    uint32_t values[synth_random_table_size] = {};
    for (size_t i = 0; i < std::size(cases); ++i)
        values[i] = cases[i].r;
    synth_random_table_preload(values, 0);
    for (const auto& c : cases)
    {
        EXPECT_EQ(synth_random_to_bipolar(c.r), c.expected) << std::hex << c.r;
        EXPECT_EQ(synth_random_bipolar(), c.expected) << std::hex << c.r;
    }
}

// Two threads reading and refilling at once: no crash, no read outside the
// table (ThreadSanitizer checks the absence of data races in its build).
TEST(RandomTable, ConcurrentReadersStayInside)
{
    auto reader = [] {
        uint32_t acc = 0;
        for (int i = 0; i < 200000; ++i)
            acc ^= synth_random_next();
        return acc;
    };
    uint32_t a = 0, b = 0;
    std::thread t([&] { a = reader(); });
    b = reader();
    t.join();
    EXPECT_LE(read_index(), (uint64_t) synth_random_table_size + 1);
    (void) a;
    (void) b;
}
