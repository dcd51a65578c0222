// Output fingerprints of the granular processor where its grains read the
// recording at the recorded pitch (adjacent cells, forwards and backwards),
// across the recording's wrap-around, and with random timing: settings the
// shared fingerprint table does not reach. The expected hashes are the
// output of the class as it stood before its grain reads took a path of
// their own for the recorded pitch (NORVA_FINGERPRINT_PRINT=1 prints the
// hashes of the code as built).
#include "base/random_table.h"
#include "dsp/fx/granular.h"
#include "support/fnv_hash.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace {

using granular_t = synth_dsp_fx_granular_processor;
constexpr uint8_t kGranular = 35;

// Past the recording's wrap-around (1000 blocks).
constexpr int kBlocks = 1300;

struct Case
{
    const char* name;
    std::initializer_list<std::pair<int, uint8_t>> bytes; // over the defaults
    int moving_byte;                                       // reads a moving slot, or -1
    uint64_t expected;
};

const Case kCases[] = {
    {"reversed", {{granular_t::REVERSE_BYTE, 1}}, -1, 0x6072c27a374079a2ull},
    {"reversed_dense_far_back",
     {{granular_t::REVERSE_BYTE, 1},
      {granular_t::DENSITY_BYTE, 127},
      {granular_t::SIZE_BYTE, 0},
      {granular_t::SHAPE_BYTE, 0},
      {granular_t::POSITION_BYTE, 127}},
     -1, 0xe0207cc8c2ade0a0ull},
    {"forward_long_far_back",
     {{granular_t::POSITION_BYTE, 127}, {granular_t::SIZE_BYTE, 127}, {granular_t::DENSITY_BYTE, 100}},
     -1, 0xf3af13de8b153c38ull},
    {"reversed_size_moving", {{granular_t::REVERSE_BYTE, 1}, {granular_t::DENSITY_BYTE, 96}}, granular_t::SIZE_BYTE,
     0xf1842cd4045f90b8ull},
    {"random_diffused_feedback",
     {{granular_t::RANDOM_BYTE, 1},
      {granular_t::DENSITY_BYTE, 127},
      {granular_t::DIFFUSION_BYTE, 127},
      {granular_t::FEEDBACK_BYTE, 100},
      {granular_t::SHAPE_BYTE, 127}},
     -1, 0xf21af131d4ae7870ull},
};

uint64_t render(const Case& c)
{
    norva::test::FxHarness h(kGranular);
    for (auto [k, v] : c.bytes)
        h.record[k] = v;
    if (c.moving_byte >= 0)
        h.modulate(c.moving_byte, 2, 0.0f);
    synth_random_generator_set_state(0x5eed1234abcdull);
    synth_random_table_init();
    norva::test::FxDirectRig rig(h);
    uint64_t hash = norva::test::kFnvBasis;
    for (int b = 0; b < kBlocks; ++b)
    {
        h.slots.value[2] = 63.5f + 70.0f * std::sin(0.031f * (float) b);
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            const float t = (float) (b * SYNTH_BLOCK_SIZE + n);
            rig.main[n] = 0.5f * std::sin(0.0288f * t) + 0.2f * std::sin(0.0031f * t);
            rig.aux[n] = 0.25f * std::sin(0.043f * t);
        }
        rig.process();
        hash = norva::test::fnv_of_samples(rig.main, SYNTH_BLOCK_SIZE, hash);
        hash = norva::test::fnv_of_samples(rig.aux, SYNTH_BLOCK_SIZE, hash);
    }
    return hash;
}

TEST(GranularReads, TodaysOutputBitForBit)
{
    const bool print = std::getenv("NORVA_FINGERPRINT_PRINT") != nullptr;
    for (const Case& c : kCases)
    {
        const uint64_t got = render(c);
        if (print)
            std::printf("%s 0x%016" PRIx64 "ull\n", c.name, got);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

} // namespace
