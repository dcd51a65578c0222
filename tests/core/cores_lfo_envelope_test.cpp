#include "engine/envelope.h"
#include "engine/lfo.h"
#include "base/random_table.h"
#include "base/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// The LFO's value at a given phase: a zero increment keeps the phase.
float lfo_at(synth_dsp_lfo_state_t& st, uint32_t phase)
{
    static const int32_t zero = 0;
    st.phase = phase;
    return synth_dsp_lfo_step(&st, false, nullptr, &zero);
}

synth_dsp_lfo_state_t lfo(int shape, float variation)
{
    synth_dsp_lfo_state_t st{};
    st.shape = shape;
    st.variation = variation;
    return st;
}

} // namespace

TEST(LfoCore, RateReadsTheRateTable)
{
    synth_dsp_lfo_state_t st = lfo(0, 0.5f);
    st.rate = 0.0f;
    synth_dsp_lfo_step(&st, false, nullptr, nullptr);
    EXPECT_EQ(st.increment, 286331u);
    EXPECT_EQ(st.phase, 286331u);
    st.rate = 1.0f;
    synth_dsp_lfo_step(&st, false, nullptr, nullptr);
    EXPECT_EQ(st.increment, 644170347u);
    st.rate = 7.0f; // out of range clamps
    synth_dsp_lfo_step(&st, false, nullptr, nullptr);
    EXPECT_EQ(st.increment, 644170347u);
    st.rate = NAN;
    synth_dsp_lfo_step(&st, false, nullptr, nullptr);
    EXPECT_EQ(st.increment, 286331u);

    const int32_t fixed = 1000;
    synth_dsp_lfo_step(&st, false, nullptr, &fixed);
    EXPECT_EQ(st.increment, 1000u);
}

TEST(LfoCore, ResetAndWrapReport)
{
    synth_dsp_lfo_state_t st = lfo(0, 0.5f);
    st.reset_phase = 0.5f;
    const int32_t inc = 100;
    uint8_t wrapped = 0;
    synth_dsp_lfo_step(&st, true, &wrapped, &inc);
    EXPECT_EQ(st.phase, 0x80000000u + 100u);
    EXPECT_EQ(wrapped, 1);

    wrapped = 0;
    st.phase = 0xFFFFFFF0u;
    synth_dsp_lfo_step(&st, false, &wrapped, &inc);
    EXPECT_EQ(st.phase, 84u);
    EXPECT_EQ(wrapped, 1);
    wrapped = 0;
    synth_dsp_lfo_step(&st, false, &wrapped, &inc);
    EXPECT_EQ(wrapped, 0);

    // A reset phase of 1.0 is a full cycle: phase 0.
    st.reset_phase = 1.0f;
    synth_dsp_lfo_step(&st, true, nullptr, &inc);
    EXPECT_EQ(st.phase, 100u);
}

TEST(LfoCore, TriangleAndPulse)
{
    synth_dsp_lfo_state_t tri = lfo(1, 0.5f);
    EXPECT_EQ(lfo_at(tri, 0), -1.0f);
    EXPECT_GE(lfo_at(tri, 0x80000000u) * 32767.0f, 32765.0f);
    EXPECT_NEAR(lfo_at(tri, 0x40000000u), 0.0f, 1e-3f);
    EXPECT_NEAR(lfo_at(tri, 0xC0000000u), 0.0f, 1e-3f);

    // Skew: variation 0.25 peaks at a quarter cycle.
    synth_dsp_lfo_state_t skew = lfo(1, 0.25f);
    EXPECT_GE(lfo_at(skew, 0x3FFF0000u), 0.99f);
    EXPECT_LE(lfo_at(skew, 0xFFFF0000u), -0.99f);

    // The slopes are computed on the first step even when a zeroed cache
    // happens to name the current variation (v = 0, and the 0x7FFF marker).
    synth_dsp_lfo_state_t zero_v = lfo(1, 32768.0f / 65535.0f);
    EXPECT_GE(lfo_at(zero_v, 0x7FFF0000u), 0.99f);
    synth_dsp_lfo_state_t marker = lfo(1, 1.0f);
    marker.triangle_variation = 0x7FFF;
    EXPECT_LE(lfo_at(marker, 0), -0.99f);
    EXPECT_GE(lfo_at(marker, 0xFFFE0000u), 0.99f);

    synth_dsp_lfo_state_t pulse = lfo(2, 0.5f);
    pulse.increment = 0;
    EXPECT_EQ(lfo_at(pulse, 0), 1.0f);
    EXPECT_EQ(lfo_at(pulse, 0x7FFEFFFFu), 1.0f);
    EXPECT_EQ(lfo_at(pulse, 0x80000000u), -1.0f);
    EXPECT_EQ(lfo_at(pulse, 0xFFFFFFFFu), -1.0f);

    // Each half lasts at least two increments.
    synth_dsp_lfo_state_t narrow = lfo(2, 0.0f);
    const int32_t inc = 1000;
    narrow.phase = 0;
    EXPECT_EQ(synth_dsp_lfo_step(&narrow, false, nullptr, &inc), 1.0f);
}

TEST(LfoCore, SteppedHasVariationPlusTwoLevels)
{
    for (float variation : {0.0f, 0.5f, 1.0f})
    {
        synth_dsp_lfo_state_t st = lfo(3, variation);
        const uint32_t h = (((uint32_t) (variation * 65535.0f) & 0xFFFF) * 15) >> 16;
        std::set<float> levels;
        for (uint64_t p = 0; p < (1ull << 32); p += 1u << 20)
            levels.insert(lfo_at(st, (uint32_t) p));
        EXPECT_EQ(levels.size(), h + 2) << variation;
        EXPECT_EQ(*levels.begin(), -1.0f);
        EXPECT_GE(*levels.rbegin(), 0.999f);
    }
}

TEST(LfoCore, SineVariationsStayContinuousAndAntisymmetric)
{
    // Variation 0.5 is the plain sine.
    synth_dsp_lfo_state_t plain = lfo(0, 0.5f);
    for (uint64_t p = 0; p < (1ull << 32); p += 1u << 24)
        EXPECT_NEAR(lfo_at(plain, (uint32_t) p), std::sin(2.0 * M_PI * p / 4294967296.0), 2e-3) << p;

    for (int k = 0; k <= 16; ++k)
    {
        const float variation = k / 16.0f;
        synth_dsp_lfo_state_t st = lfo(0, variation);
        float prev = lfo_at(st, 0);
        float max_step = 0.0f;
        for (uint64_t p = 0; p < (1ull << 31); p += 1u << 16)
        {
            const float a = lfo_at(st, (uint32_t) p);
            const float b = lfo_at(st, (uint32_t) (p + 0x80000000u));
            ASSERT_LE(std::fabs(a), 1.0f);
            // Both halves mirror each other (the fourth quarter reads the
            // shaping table with the sine's sign).
            ASSERT_NEAR(a, -b, variation > 0.5f ? 0.08f : 3e-4f) << variation << " at " << p;
            max_step = std::fmax(max_step, std::fabs(a - prev));
            prev = a;
        }
        // No jump from a negative table index: 2^16 phase steps move little.
        EXPECT_LT(max_step, 0.05f) << variation;
    }
}

TEST(LfoCore, SmoothRandomGlidesBetweenDrawnValues)
{
    uint32_t values[synth_random_table_size];
    for (int i = 0; i < synth_random_table_size; ++i)
        values[i] = i % 2 ? 0xC0000000u : 0x40000000u; // +0.5, -0.5 alternately
    synth_random_table_preload(values, 0);

    synth_dsp_lfo_state_t st = lfo(4, 1.0f);
    st.random_previous_phase = 0xFFFFFFFFu;
    const int32_t inc = 1 << 26; // 64 steps per cycle, a new value every 32
    float out = synth_dsp_lfo_step(&st, false, nullptr, &inc);
    EXPECT_EQ(st.random_next, -0.5f);
    // Variation 1 glides linearly from the previous (0) toward the next.
    EXPECT_NEAR(out, -0.5f * 2.0f / 64.0f, 1e-6f);
    for (int i = 0; i < 200; ++i)
    {
        out = synth_dsp_lfo_step(&st, false, nullptr, &inc);
        ASSERT_LE(std::fabs(out), 1.0f);
    }
    // Variation 0.5 holds the previous value.
    st.variation = 0.5f;
    EXPECT_NEAR(synth_dsp_lfo_step(&st, false, nullptr, &inc), st.random_previous, 1e-4f);
}

// ---------------------------------------------------------------------------
// Envelope
// ---------------------------------------------------------------------------

namespace {

struct Adsr
{
    synth_dsp_envelope_table_t table{};
    synth_dsp_envelope_state_t state{};

    Adsr(float attack, float decay, float sustain, float release)
    {
        table.segments[0] = {0.0f, attack, 0.5f};
        table.segments[1] = {1.0f, decay, 0.5f};
        table.segments[2] = {sustain, release, 0.5f};
        table.segment_count = 3;
        table.final_level = 0.0f;
        table.sustain_index = 2;
        state.table = &table;
    }

    float step(bool gate, bool retrigger = false)
    {
        return synth_dsp_envelope_step(&state, gate, retrigger, nullptr);
    }
};

// Calls with the gate held until the current segment index changes.
int calls_in_segment(Adsr& env)
{
    const uint64_t start = env.state.index;
    int n = 0;
    while (env.state.index == start && n < 100000)
    {
        env.step(true);
        ++n;
    }
    return n;
}

} // namespace

TEST(Envelope, SegmentTimesFollowTheTimeTable)
{
    Adsr env(1.0f, 0.5f, 0.5f, 0.25f);
    env.step(true);
    // Time 1.0 lasts 8000 calls (one 8 s segment at one call per block).
    EXPECT_NEAR(calls_in_segment(env), 8000, 1);
    // Time 0.5 reads the table at 128.
    const int expected = (int) std::ceil(1.0 / synth_dsp_envelope_time_table[128]);
    EXPECT_NEAR(calls_in_segment(env), expected, 2);
    EXPECT_EQ(env.state.index, 2u);
    // Holds at the sustain level while the gate is set.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(env.step(true), 0.5f);
    EXPECT_EQ(env.state.done, 0);

    // Release to the final level, then done.
    env.step(false);
    int n = 1;
    while (!env.state.done && n < 100000)
    {
        env.step(false);
        ++n;
    }
    EXPECT_NEAR(n, (int) std::ceil(1.0 / synth_dsp_envelope_time_table[64]) + 1, 3);
    EXPECT_EQ(env.step(false), 0.0f);
    EXPECT_TRUE(synth_dsp_envelope_idle(&env.state));
}

TEST(Envelope, ZeroAttackStartsAtTheAttackLevel)
{
    Adsr env(0.0f, 0.3f, 0.2f, 0.3f);
    EXPECT_EQ(env.step(true), 1.0f); // segment 0 skipped
    EXPECT_EQ(env.state.index, 1u);
    float last = 1.0f;
    for (int i = 0; i < 50; ++i)
    {
        const float out = env.step(true);
        EXPECT_LT(out, last);
        last = out;
    }
    // A retrigger while it runs continues its decay from the current level.
    const float before = env.step(true);
    const float after = env.step(true, true);
    EXPECT_EQ(env.state.index, 1u);
    EXPECT_NEAR(after, before, 0.01f);
    EXPECT_LT(after, 1.0f);
}

TEST(Envelope, ReleaseDuringAttackFallsFromTheReachedLevel)
{
    Adsr env(0.5f, 0.5f, 0.8f, 0.25f);
    float level = 0.0f;
    for (int i = 0; i < 100; ++i)
        level = env.step(true);
    ASSERT_GT(level, 0.05f);
    ASSERT_LT(level, 0.95f);
    const float first = env.step(false);
    EXPECT_NEAR(first, level, 0.02f);
    EXPECT_EQ(env.state.index, 2u);
    float prev = first;
    int n = 0;
    while (!env.state.done && n < 100000)
    {
        const float out = env.step(false);
        EXPECT_LE(out, prev + 1e-6f);
        prev = out;
        ++n;
    }
    EXPECT_NEAR(n, (int) std::ceil(1.0 / synth_dsp_envelope_time_table[64]), 3);
    EXPECT_EQ(prev, 0.0f);
}

TEST(Envelope, ShapesBendTheSegment)
{
    auto midpoint = [](float shape) {
        Adsr env(0.5f, 0.5f, 1.0f, 0.5f);
        env.table.segments[0].shape = shape;
        env.step(true);
        const int half = (int) (0.5 / synth_dsp_envelope_time_table[128]);
        float out = 0.0f;
        for (int i = 0; i < half; ++i)
            out = env.step(true);
        return out;
    };
    EXPECT_NEAR(midpoint(0.5f), 0.5f, 0.01f);
    EXPECT_LT(midpoint(0.0f), 0.15f); // convex: (1/2)^3.32
    EXPECT_GT(midpoint(1.0f), 0.85f); // concave
}

TEST(Envelope, TimeScalesAndLoops)
{
    // A scale of 2 halves every segment.
    Adsr env(0.5f, 0.5f, 0.5f, 0.5f);
    const float scales[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    synth_dsp_envelope_step(&env.state, true, false, scales);
    int n = 1;
    while (env.state.index == 0 && n < 100000)
    {
        synth_dsp_envelope_step(&env.state, true, false, scales);
        ++n;
    }
    EXPECT_NEAR(n, (int) std::ceil(0.5 / synth_dsp_envelope_time_table[128]), 2);

    // Segments 1 and 2 loop (the loop end is where the search jumps back).
    synth_dsp_envelope_table_t t{};
    t.segments[0] = {0.0f, 0.1f, 0.5f};
    t.segments[1] = {1.0f, 0.1f, 0.5f};
    t.segments[2] = {0.5f, 0.1f, 0.5f};
    t.segments[3] = {0.2f, 0.1f, 0.5f};
    t.segment_count = 4;
    t.loop_start = 1;
    t.loop_end = 3;
    synth_dsp_envelope_state_t st{};
    st.table = &t;
    std::vector<uint64_t> visited;
    for (int i = 0; i < 2000 && visited.size() < 7; ++i)
    {
        synth_dsp_envelope_step(&st, true, false, nullptr);
        if (visited.empty() || visited.back() != st.index)
            visited.push_back(st.index);
    }
    EXPECT_EQ(visited, (std::vector<uint64_t>{0, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(st.done, 0);
}

TEST(Envelope, BadTablesNeitherHangNorReadOutside)
{
    synth_dsp_envelope_table_t t{};
    for (auto& s : t.segments)
        s = {NAN, NAN, NAN};
    t.segment_count = 1000;
    t.sustain_index = 77;
    t.loop_start = 900;
    t.loop_end = 5;
    synth_dsp_envelope_state_t st{};
    st.table = &t;
    for (int i = 0; i < 1000; ++i)
    {
        synth_dsp_envelope_step(&st, (i / 7) % 2 == 0, i % 13 == 0, nullptr);
        ASSERT_LT(st.index, 8u);
    }
    synth_dsp_envelope_state_t none{};
    EXPECT_EQ(synth_dsp_envelope_step(&none, true, false, nullptr), 0.0f);
}
