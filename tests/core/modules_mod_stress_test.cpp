// Every modulator type under random and hostile inputs: random record bytes
// (stored values out of range and modulated slots included), random and
// non-finite value sources, audio, slot values, triggers and gates. The
// harness checks each block: nothing written outside the object and the
// declared scratch, no allocation, a finite output. NORVA_LONG_SWEEP=1 runs
// 100,000 blocks per type instead of 3,000.
#include "patch/catalogue.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>

namespace {

using norva::test::ModHarness;

int blocks_per_type()
{
    const char* e = std::getenv("NORVA_LONG_SWEEP");
    return e != nullptr && e[0] == '1' ? 100000 : 3000;
}

float hostile_value(std::mt19937& rng)
{
    static const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 3.4e38f, 1e-40f};
    const unsigned pick = rng() % 16;
    if (pick < 2)
        return specials[rng() % 7];
    if (pick < 4)
        return std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
    return std::uniform_real_distribution<float>(-1.5f, 1.5f)(rng);
}

TEST(ModulatorStress, EveryTypeSurvivesRandomBytesInputsAndTriggers)
{
    const int blocks = blocks_per_type();
    for (int type = 1; type < METAPATCH_MOD_TYPE_COUNT; ++type)
    {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        std::mt19937 rng(1234u + (unsigned) type);
        ModHarness h((uint8_t) type);
        ASSERT_NE(h.object(), nullptr);
        h.before_block = [&](int block) {
            // New record bytes now and then: defaults, edges or anything.
            if (block % 97 == 0)
                for (int k = 1; k < 20; ++k)
                {
                    const unsigned pick = rng() % 4;
                    h.record[k] = pick == 0 ? (uint8_t) (rng() % 128) : pick == 1 ? (uint8_t) (rng() % 256)
                                : pick == 2 ? (uint8_t) (rng() % 30) : (uint8_t) (127 * (rng() % 2));
                }
            for (float& v : h.slots.value)
                v = (rng() % 4 == 0) ? hostile_value(rng) : std::uniform_real_distribution<float>(0, 127)(rng);
            for (int s = 1; s < SYNTH_SOURCE_COUNT; ++s)
                h.sources[s] = hostile_value(rng);
            for (uint8_t& t : h.triggers)
                t = rng() % 5 == 0 ? 1 : 0;
            for (uint8_t& g : h.gates)
                g = (rng() % 7 == 0) ? (uint8_t) !g : g;
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                h.input_left[n] = hostile_value(rng);
                h.input_right[n] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
                h.main_bus[n] = hostile_value(rng);
                h.aux_bus[n] = 10.0f * std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
            }
            h.clock_ticks += rng() % 3;
        };
        ASSERT_TRUE(h.render(blocks));
    }
}

} // namespace
