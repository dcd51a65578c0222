// Every shared core run for 10^5 blocks with random in-range controls and
// random input: the output stays finite and bounded and nothing touches the
// heap.

#include "engine/envelope.h"
#include "engine/formant_step.h"
#include "engine/lfo.h"
#include "engine/oversampling.h"
#include "base/random_table.h"
#include "engine/resonator_cores.h"
#include "engine/reverb_core.h"
#include "base/tables.h"
#include "support/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kBlocks = 100000;

struct Rng
{
    std::mt19937 gen{12345};
    float uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(gen); }
    float bipolar() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen); }
    // Increment of a random note 0..128 at 48000 Hz.
    float increment() { return synth_dsp_note_increment(128.0f * uniform()); }
    void noise(float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = bipolar();
    }
};

// Largest magnitude seen; NaN or infinity makes it infinite.
struct Peak
{
    double value = 0.0;
    void add(float x) { value = std::isfinite(x) ? std::fmax(value, std::fabs(x)) : INFINITY; }
    void add(const float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            add(x[i]);
    }
};

} // namespace

TEST(CoresStress, LfoAndEnvelope)
{
    Rng rng;
    synth_dsp_lfo_state_t lfo{};
    synth_dsp_envelope_table_t table{};
    synth_dsp_envelope_state_t env{};
    env.table = &table;
    Peak lfo_peak, env_peak;
    float env_min = 0.0f;

    norva::test::AllocationCounter allocations;
    for (int b = 0; b < kBlocks; ++b)
    {
        lfo.rate = rng.uniform();
        lfo.shape = (int32_t) (rng.uniform() * 6.0f);
        lfo.variation = rng.uniform();
        lfo.reset_phase = rng.uniform();
        uint8_t wrapped = 0;
        lfo_peak.add(synth_dsp_lfo_step(&lfo, rng.uniform() < 0.01f, &wrapped, nullptr));

        if (b % 64 == 0)
        {
            table.segment_count = 1 + (uint64_t) (rng.uniform() * 8.0f);
            for (auto& s : table.segments)
                s = {rng.uniform(), rng.uniform() < 0.2f ? 0.0f : rng.uniform() * 0.3f, rng.uniform()};
            table.final_level = rng.uniform();
            table.sustain_index = (uint64_t) (rng.uniform() * 4.0f);
            table.loop_start = (uint64_t) (rng.uniform() * 4.0f);
            table.loop_end = (uint64_t) (rng.uniform() * 8.0f);
            table.restart_from_level = rng.uniform() < 0.5f;
        }
        const float out = synth_dsp_envelope_step(&env, rng.uniform() < 0.7f, rng.uniform() < 0.01f, nullptr);
        env_peak.add(out);
        env_min = std::fmin(env_min, out);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_LE(lfo_peak.value, 1.0);
    EXPECT_LE(env_peak.value, 1.0 + 1e-5);
    EXPECT_GE(env_min, -1e-5f);
}

TEST(CoresStress, Oversampling)
{
    Rng rng;
    synth_dsp_upsampler_2x_t up2{};
    synth_dsp_upsampler_4x_t up4{};
    synth_dsp_decimator_t down2{}, down4{};
    float in[48], high[192], out[48];
    Peak high_peak, out_peak;

    norva::test::AllocationCounter allocations;
    for (int b = 0; b < kBlocks; ++b)
    {
        rng.noise(in, 48);
        if (b % 2)
        {
            synth_dsp_upsample_2x(&up2, in, high);
            high_peak.add(high, 96);
            synth_dsp_decimate_2x(&down2, high, out);
        }
        else
        {
            synth_dsp_upsample_4x(&up4, in, high);
            high_peak.add(high, 192);
            synth_dsp_decimate_4x(&down4, high, out);
        }
        out_peak.add(out, 48);
    }
    EXPECT_EQ(allocations.count(), 0u);
    // Bounded by the sums of absolute taps.
    EXPECT_LT(high_peak.value, 2.0);
    EXPECT_LT(out_peak.value, 4.0);
}

TEST(CoresStress, Reverb)
{
    Rng rng;
    std::vector<float> ring(synth_dsp_reverb_ring_size);
    synth_dsp_reverb_state_t st{};
    synth_dsp_reverb_init(&st, ring.data());
    float buf[48];
    Peak peak;

    norva::test::AllocationCounter allocations;
    for (int b = 0; b < kBlocks; ++b)
    {
        rng.noise(buf, 48);
        synth_dsp_reverb_core(&st, buf, buf, rng.uniform(), rng.uniform(), rng.uniform());
        peak.add(buf, 48);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_LT(peak.value, 20.0);
}

TEST(CoresStress, ModalResonator)
{
    Rng rng;
    synth_dsp_modal_resonator_state_t st{};
    float in[48], work[48], out[48];
    Peak peak;

    norva::test::AllocationCounter allocations;
    for (int b = 0; b < kBlocks; ++b)
    {
        rng.noise(in, 48);
        const float strike = rng.uniform() < 0.1f ? rng.uniform() : 0.0f;
        synth_dsp_modal_resonator_core(&st, in, work, out, (uint32_t) (rng.uniform() * 5.0f), rng.increment(),
            rng.uniform(), rng.uniform(), rng.uniform(), rng.uniform(), strike);
        peak.add(out, 48);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_LT(peak.value, 1000.0);
}

TEST(CoresStress, StringResonator)
{
    Rng rng;
    std::vector<float> ring(synth_dsp_string_ring_size), line(synth_dsp_string_line_size);
    synth_dsp_string_resonator_state_t st{};
    synth_dsp_string_resonator_reset(&st, ring.data(), line.data());
    float in[48], work[48], out[48];
    Peak peak;

    norva::test::AllocationCounter allocations;
    for (int b = 0; b < kBlocks; ++b)
    {
        rng.noise(in, 48);
        const float strike = rng.uniform() < 0.1f ? rng.uniform() : 0.0f;
        synth_dsp_string_resonator_core(&st, in, work, out, rng.increment(), rng.uniform(), rng.uniform(),
            rng.uniform(), rng.uniform(), strike);
        peak.add(out, 48);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_LT(peak.value, 1000.0);
}

TEST(CoresStress, FormantStep)
{
    Rng rng;
    int16_t out[10];
    int min_amp = 1 << 20, max_amp = -1, min_inc = 1 << 20, max_inc = -1;

    norva::test::AllocationCounter allocations;
    for (int b = 0; b < kBlocks; ++b)
    {
        synth_dsp_formant_step(out, rng.uniform(), rng.uniform());
        for (int k = 0; k < 5; ++k)
        {
            min_amp = std::min(min_amp, (int) out[k]);
            max_amp = std::max(max_amp, (int) out[k]);
            min_inc = std::min(min_inc, (int) out[5 + k]);
            max_inc = std::max(max_inc, (int) out[5 + k]);
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_GE(min_amp, 0);
    EXPECT_LE(max_amp, 16384);
    EXPECT_GT(min_inc, 0);
    EXPECT_LE(max_inc, 25078);
}

TEST(AllocationCounter, CountsThisThreadsAllocations)
{
    norva::test::AllocationCounter allocations;
    EXPECT_EQ(allocations.count(), 0u);
    // Direct calls: a compiler may elide a new-expression paired with its delete.
    void* volatile p = ::operator new(16);
    void* volatile q = ::operator new[](32, std::align_val_t(64));
    EXPECT_EQ(allocations.count(), 2u);
    ::operator delete(p);
    ::operator delete[](q, std::align_val_t(64));
    EXPECT_EQ(allocations.deallocations(), 2u);

    // Another thread's allocations are not counted here.
    // (Starting the thread allocates its state here.)
    size_t other = 0;
    std::thread([&other] {
        norva::test::AllocationCounter mine;
        for (int i = 0; i < 100; ++i)
        {
            void* volatile r = ::operator new(8);
            ::operator delete(r);
        }
        other = mine.count();
    }).join();
    EXPECT_EQ(other, 100u);
    EXPECT_LT(allocations.count(), 2u + 100u);
}
