// Hostile use of the resonator, reverb, snare drum and granular effects:
// every parameter byte random (modulated slots holding NaN, infinities and
// huge values included), bus samples of +-10 and non-finite samples, random
// "Mono" triggers and pitches, 10^5 blocks each. The harness checks the
// first blocks (writes outside the object and share, allocation, finite
// output); the long run calls the object directly and checks finite,
// bounded output and no allocation.
#include "dsp/fx/fx_common.h"
#include "support/alloc_counter.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

using norva::test::FxHarness;

struct Hostile
{
    std::mt19937 rng;
    explicit Hostile(uint32_t seed) : rng(seed) {}

    uint32_t next(uint32_t n) { return rng() % n; }

    void record(uint8_t type, uint8_t (&r)[20])
    {
        r[0] = type;
        for (int k = 1; k < 20; ++k)
            r[k] = (uint8_t) next(256);
    }

    float slot_value()
    {
        switch (next(8))
        {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return 1e30f;
        case 4: return -5.0f;
        default: return (float) next(12800) / 100.0f;
        }
    }

    // finite_only: +-10 at most, for the bus the effect leaves alone (it
    // passes through whatever it holds).
    float sample(bool finite_only = false)
    {
        switch (finite_only ? 3 + next(2) : next(400))
        {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return 10.0f;
        case 4: return -10.0f;
        default: return ((float) next(20001) - 10000.0f) / 1000.0f;
        }
    }
};

class StatefulFxStress : public ::testing::TestWithParam<uint8_t>
{
};

TEST_P(StatefulFxStress, RandomBytesAndInputs)
{
    const uint8_t type = GetParam();
    const int blocks = std::getenv("NORVA_LONG_SWEEP") ? 1000000 : 100000;
    Hostile hostile(1000u + type);
    FxHarness h(type);
    ASSERT_NE(h.object(), nullptr);

    auto randomize = [&] {
        hostile.record(type, h.record);
        for (float& v : h.slots.value)
            v = hostile.slot_value();
        for (float& p : h.pitches)
            p = (float) hostile.next(12800) / 100.0f;
    };
    h.feed = [&](int block, float* main, float* aux) {
        if (block % 50 == 0) // before the buses are filled: the bus byte picks the hostile bus
            randomize();
        const bool on_main = h.record[SYNTH_FX_BUS_BYTE] == 0;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = hostile.sample(!on_main);
            aux[n] = hostile.sample(on_main);
        }
    };
    h.before_block = [&](int) {
        h.triggers[SYNTH_TRIGGER_MONO] = hostile.next(10) == 0;
    };
    ASSERT_TRUE(h.render(400));

    norva::test::FxDirectRig rig(h);
    float* main = rig.main;
    float* aux = rig.aux;
    float peak = 0.0f;
    int bad_block = -1;
    norva::test::AllocationCounter allocations;
    for (int block = 0; block < blocks && bad_block < 0; ++block)
    {
        if (block % 1000 == 0)
            randomize();
        h.triggers[SYNTH_TRIGGER_MONO] = hostile.next(10) == 0;
        const bool hostile_input = block % 7 == 0;
        const bool on_main = h.record[SYNTH_FX_BUS_BYTE] == 0;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = hostile_input ? hostile.sample(!on_main) : 0.5f * std::sin(0.03f * (float) n);
            aux[n] = hostile_input ? hostile.sample(on_main) : 0.0f;
        }
        rig.process();
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            const float m = std::fabs(main[n]), a = std::fabs(aux[n]);
            // Infinite input is held at the guard limit on entry and may pass
            // the dry path at that level; beyond it something ran away.
            if (!(m <= 2.0f * SYNTH_FX_GUARD_LIMIT) || !(a <= 2.0f * SYNTH_FX_GUARD_LIMIT))
                bad_block = block;
            peak = std::max(peak, std::max(m, a));
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(bad_block, -1) << "non-finite or runaway output, peak " << peak;
}

// Modal resonator, string resonator, snare drum, reverb, granular processor.
INSTANTIATE_TEST_SUITE_P(Types, StatefulFxStress, ::testing::Values(1, 2, 3, 34, 35),
                         [](const auto& info) { return "type_" + std::to_string((int) info.param); });

} // namespace
