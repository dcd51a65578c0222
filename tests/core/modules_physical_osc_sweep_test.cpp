// Random sweep over the physical-model oscillators (brass, drawbar organ,
// reed model, modal and string resonators): random parameter bytes (bit-7
// modulation slots included), pitches, levels, triggers and retriggers,
// through the module harness, which checks every block for writes outside
// the object and its scratch bytes, allocations, unwritten and non-finite
// samples. Every sample also stays within +-4.
//
// CTest runs a short sweep. NORVA_LONG_SWEEP=1 runs it for
// NORVA_SWEEP_SECONDS seconds (default 600) instead.
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kTypes[] = {12, 13, 14, 15, 20};

// A random byte biased toward the values that matter: the ends, small list
// indexes, and bit-7 slot references.
uint8_t random_byte(std::mt19937& rng)
{
    switch (rng() % 6)
    {
    case 0: return (uint8_t) (rng() % 5);
    case 1: return (uint8_t) (127 - rng() % 3);
    case 2: return (uint8_t) (128 + rng() % 40); // slots, some beyond the table
    default: return (uint8_t) (rng() % 256);
    }
}

float random_pitch(std::mt19937& rng)
{
    switch (rng() % 5)
    {
    case 0: return (float) (rng() % 128);
    case 1: return (float) (rng() % 12800) / 100.0f;
    case 2: return (float) (rng() % 3 == 0 ? 0 : 127);
    default: return 24.0f + (float) (rng() % 8000) / 100.0f;
    }
}

// One sweep of `blocks` blocks of type `type` from seed `seed`; false on the
// first failure.
bool sweep(uint8_t type, uint32_t seed, int blocks, float* peak)
{
    std::mt19937 rng(seed);
    OscHarness h(type);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int b = 0; b < blocks; ++b)
    {
        if (b % 8 == 0)
        {
            for (int i = 1; i < 20; ++i)
                if (rng() % 3 == 0)
                    h.record[i] = random_byte(rng);
            for (float& v : h.slots.value)
                v = (float) (rng() % 160) - 16.0f;
            h.slots.value[rng() % SYNTH_MOD_SLOT_COUNT] = std::nanf("");
        }
        if (rng() % 4 == 0)
            for (float& p : h.pitches)
                p = random_pitch(rng);
        if (rng() % 6 == 0)
            h.level = rng() % 4 == 0 ? 0.0f : rng() % 4 == 0 ? 1.0f : unit(rng);
        h.gate = h.level > 0.0f;
        h.retrigger = rng() % 10 == 0;
        for (uint8_t& t : h.triggers)
            t = rng() % 12 == 0;
        h.bend = unit(rng) * 2.0f - 1.0f;
        const ::testing::AssertionResult r = h.render_block();
        if (!r)
        {
            ADD_FAILURE() << "type " << (int) type << " seed " << seed << " block " << b << ": " << r.message();
            return false;
        }
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            const float a = std::fabs(h.out()[n]);
            *peak = std::max(*peak, a);
            if (!(a <= 4.0f))
            {
                ADD_FAILURE() << "type " << (int) type << " seed " << seed << " block " << b << " sample " << a;
                return false;
            }
        }
    }
    return true;
}

TEST(PhysicalOscillatorSweep, RandomBytesPitchesAndTriggers)
{
    const char* long_sweep = std::getenv("NORVA_LONG_SWEEP");
    const bool is_long = long_sweep != nullptr && std::string(long_sweep) == "1";
    const char* seconds_env = std::getenv("NORVA_SWEEP_SECONDS");
    const double seconds = is_long ? (seconds_env ? std::atof(seconds_env) : 600.0) : 0.0;
    const auto start = std::chrono::steady_clock::now();
    float peak[5] = {};
    uint32_t seed = 1;
    long sweeps = 0;
    do
    {
        for (int t = 0; t < 5; ++t)
            ASSERT_TRUE(sweep(kTypes[t], seed, is_long ? 2000 : 250, &peak[t]));
        ++seed;
        ++sweeps;
    } while (is_long ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds
                     : seed <= 6);
    for (int t = 0; t < 5; ++t)
        RecordProperty("peak_type_" + std::to_string(kTypes[t]), std::to_string(peak[t]));
    RecordProperty("sweeps", std::to_string(sweeps));
}

} // namespace
