// The snare drum's group function finishes several voices' blocks side by
// side; each instance must give, bit for bit, what process() gives it alone.
// Every instance has a twin with the same inputs that plays through
// process(). Both sets start each block from the same random generator
// state and draw in the same order (every begin_block, then the group, or
// every process), so they draw the same noise.
#include "base/random_table.h"
#include "dsp/conventions.h"
#include "dsp/fx/snare_drum.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using snare_t = synth_dsp_fx_snare_drum;
using norva::test::FxDirectRig;
using norva::test::FxHarness;
constexpr uint8_t kSnare = 3;
constexpr int N = SYNTH_BLOCK_SIZE;

// What a setting does to instance i's record and buses at block b.
struct Setting
{
    const char* name;
    // Record bytes 2..7 (send, dry/wet, tuning, buzz, damping, distance);
    // -1 keeps the catalogue's default. Instance i adds 9 i to each (mod 128).
    int bytes[6];
    bool aux_bus;       // the effect works on aux instead of main
    bool moving;        // tuning and damping modulated, moving every block
    int silent_blocks;  // input silent until then
    int strike_every;   // 0: a steady tone; else a two-block noise burst this often
    bool hostile;       // NaN, infinities and huge values mixed into the input
    bool poked;         // delays and a phase set far out of their ranges twice
};

const Setting kSettings[] = {
    {"defaults", {-1, -1, -1, -1, -1, -1}, false, false, 0, 0, false, false},
    {"all_zero", {0, 0, 0, 0, 0, 0}, false, false, 0, 0, false, false},
    {"all_max", {127, 127, 127, 127, 127, 127}, false, false, 0, 0, false, false},
    {"low_damping_long_delays", {127, 127, 0, 127, 0, 127}, true, false, 0, 0, false, false},
    {"tuning_and_damping_moving", {100, 90, -1, 60, -1, 30}, false, true, 0, 0, false, false},
    {"silence_then_input", {-1, -1, 20, 100, 40, 64}, false, false, 70, 0, false, false},
    {"strikes", {127, 127, 10, 120, 20, 100}, false, false, 0, 23, false, false},
    {"strikes_moving", {127, 100, -1, 30, -1, 0}, true, true, 5, 17, false, false},
    {"hostile_input", {127, 127, 64, 64, 64, 64}, false, false, 0, 11, true, false},
    {"state_out_of_range", {-1, -1, -1, -1, -1, -1}, false, false, 0, 0, false, true},
};

// One instance and its buses, in voice-sized memory.
struct Instance
{
    FxHarness h{kSnare};
    FxDirectRig rig{h};
    snare_t* fx() { return h.as<snare_t>(); }
};

// Instance i's record and input at block b.
void prepare(const Setting& s, int i, int b, Instance& in)
{
    for (int k = 0; k < 6; ++k)
        if (s.bytes[k] >= 0)
            in.h.record[2 + k] = (uint8_t) ((s.bytes[k] + 9 * i) % 128);
    in.h.record[SYNTH_FX_BUS_BYTE] = s.aux_bus ? 1 : 0;
    if (s.moving)
    {
        // A slow sweep of the tuning and a faster one of the damping.
        in.h.modulate(snare_t::TUNING_BYTE, 0, (float) ((b * 3 + 11 * i) % 128));
        in.h.modulate(snare_t::DAMPING_BYTE, 1, (float) ((b * 13 + 5 * i) % 128));
    }
    if (s.poked && (b == 30 || b == 95) && i % 2 == 0)
    {
        // Reads beyond the lines' length on both sides, and a phase where
        // the rotations' table loop no longer holds.
        in.fx()->strike_delay = 9000.0f + 100.0f * (float) i;
        in.fx()->head_delay = -50.0f;
        in.fx()->phi1 = 6.0e6f;
    }
    uint32_t seed = 977u * (uint32_t) b + 131u * (uint32_t) i + 7u;
    for (int n = 0; n < N; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
        float x;
        if (b < s.silent_blocks)
            x = 0.0f;
        else if (s.strike_every > 0)
            x = (b % s.strike_every) < 2 ? noise : 0.0f;
        else
            x = 0.5f * std::sin(0.03f * (float) (i + 1) * (float) (b * N + n));
        if (s.hostile && (b * N + n + i) % 97 == 0)
        {
            const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 1e30f, -300.0f};
            x = wild[(b + n + i) % 5];
        }
        in.rig.main[n] = x;
        in.rig.aux[n] = s.aux_bus ? x : 0.25f * x;
        in.rig.scratch[n] = std::nanf(""); // undefined on entry
    }
}

// The state a block leaves, beyond the lines (compared separately).
std::vector<float> state_of(snare_t* s)
{
    return {s->input_lowpass, s->input_highpass[0], s->input_highpass[1], s->input_highpass[2], s->loop_lowpass,
            s->lowpass_coefficient, s->loop_highpass, s->highpass_coefficient, s->phi1, s->phi2, s->head_delay,
            s->strike_delay, s->low_follower, s->loop_gain, s->lowpass_cutoff, s->highpass_cutoff, s->activity,
            s->send_gain, s->mix, (float) s->lines[0].write};
}

// Where the random stream stands: the table, its read index and the
// generator that refills it.
struct RandomPoint
{
    uint32_t values[synth_random_table_size];
    uint64_t read_index, generator;

    static RandomPoint now()
    {
        RandomPoint p;
        for (int k = 0; k < synth_random_table_size; ++k)
            p.values[k] = synth_random_table.values[k].load(std::memory_order_relaxed);
        p.read_index = synth_random_table.read_index.load(std::memory_order_relaxed);
        p.generator = synth_random_generator_state();
        return p;
    }
    void restore() const
    {
        synth_random_table_preload(values, read_index);
        synth_random_generator_set_state(generator);
    }
    bool operator==(const RandomPoint& o) const
    {
        return read_index == o.read_index && generator == o.generator &&
               std::memcmp(values, o.values, sizeof values) == 0;
    }
};

bool same_bits(const float* a, const float* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

// `count` instances over `blocks` blocks; instance i joins at block 7 i mod
// 41, so that the instances' lines wrap at different samples.
void run_and_compare(const Setting& s, int count, int blocks)
{
    SCOPED_TRACE(::testing::Message() << s.name << ", " << count << " instances");
    std::vector<std::unique_ptr<Instance>> group, twins;
    for (int i = 0; i < count; ++i)
    {
        group.push_back(std::make_unique<Instance>());
        twins.push_back(std::make_unique<Instance>());
    }
    ASSERT_NE(group[0]->fx(), nullptr);
    const synth_dsp_fx::group_fn_t fn = group[0]->fx()->group_process();
    ASSERT_NE(fn, nullptr);
    synth_random_generator_set_state(0x5eed5eedu);
    synth_random_table_init();
    for (int b = 0; b < blocks; ++b)
    {
        std::vector<synth_dsp_fx*> fxs;
        std::vector<synth_dsp_fx_context_t*> contexts;
        std::vector<int> active;
        for (int i = 0; i < count; ++i)
        {
            if (b < (7 * i) % 41)
                continue;
            prepare(s, i, b, *group[i]);
            prepare(s, i, b, *twins[i]);
            fxs.push_back(group[i]->fx());
            contexts.push_back(&group[i]->rig.context);
            active.push_back(i);
        }
        if (active.empty())
            continue;
        const RandomPoint start = RandomPoint::now();
        for (size_t k = 0; k < fxs.size(); ++k)
            fxs[k]->begin_block(contexts[k]);
        fn(fxs.data(), contexts.data(), (int) fxs.size());
        const RandomPoint after_group = RandomPoint::now();
        start.restore();
        for (int i : active)
            twins[i]->fx()->process(&twins[i]->rig.context);
        ASSERT_TRUE(RandomPoint::now() == after_group) << "block " << b;
        for (int i : active)
        {
            const Instance& g = *group[i];
            const Instance& t = *twins[i];
            ASSERT_TRUE(same_bits(g.rig.main, t.rig.main, N)) << "instance " << i << ", block " << b;
            ASSERT_TRUE(same_bits(g.rig.aux, t.rig.aux, N)) << "instance " << i << ", block " << b;
            ASSERT_TRUE(same_bits(g.rig.scratch, t.rig.scratch, N)) << "instance " << i << ", block " << b;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const std::vector<float> gs = state_of(group[i]->fx()), ts = state_of(twins[i]->fx());
        EXPECT_TRUE(same_bits(gs.data(), ts.data(), gs.size())) << "instance " << i;
        EXPECT_TRUE(same_bits(group[i]->fx()->lines[0].data, twins[i]->fx()->lines[0].data,
                              snare_t::LINE_COUNT * snare_t::LINE_LENGTH))
            << "instance " << i;
    }
}

// 160 blocks cross each line's wrap three times. Both copies of the lanes'
// loops: the plain x86-64 one and, where the machine has it, the AVX2 one;
// 13 instances leave lanes empty in either.
TEST(SnareDrumGroup, EveryInstanceAsAlone)
{
    for (bool avx2 : {true, false})
    {
        SCOPED_TRACE(avx2 ? "AVX2 allowed" : "plain x86-64");
        synth_dsp_snare_allow_avx2(avx2);
        for (const Setting& s : kSettings)
            for (int count : {1, 3, 8, 13, 16})
                run_and_compare(s, count, 160);
    }
    synth_dsp_snare_allow_avx2(true);
}

// The output the comparisons stand on is not silence: every setting rings.
TEST(SnareDrumGroup, SettingsRing)
{
    for (const Setting& s : kSettings)
    {
        Instance in;
        double energy = 0.0;
        for (int b = 0; b < 120; ++b)
        {
            prepare(s, 1, b, in);
            in.fx()->process(&in.rig.context);
            for (int n = 0; n < N; ++n)
                energy += (double) in.rig.scratch[n] * in.rig.scratch[n];
        }
        EXPECT_GT(energy, 1e-6) << s.name;
        EXPECT_TRUE(std::isfinite(energy)) << s.name;
    }
}

} // namespace
