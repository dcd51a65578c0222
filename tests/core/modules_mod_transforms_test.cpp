// Value transforms: curve fixed points, range mirroring, ramps, quantize and
// polarity tables, accumulation with its overflow modes, the lookup table.
#include "dsp/mod/transforms.h"
#include "base/tables.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using norva::test::ModHarness;

constexpr uint8_t kXform = 13, kCurve = 14, kQuantize = 15, kPolarize = 16, kSmooth = 17, kAccumulate = 18,
                  kLut16 = 19;
constexpr int kIn = SYNTH_SOURCE_CONTROL_A;

// One block of `type` with input x and the given bytes (byte index, value).
float once(uint8_t type, float x, std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    ModHarness h(type);
    h.record[1] = kIn;
    for (auto [k, v] : bytes)
        h.record[k] = v;
    h.sources[kIn] = x;
    EXPECT_TRUE(h.render_block());
    return h.out();
}

TEST(CurveTables, SigmoidsAreSymmetric)
{
    for (const float* t : {synth_dsp_curve_sigmoid_table, synth_dsp_curve_plateau_table})
    {
        EXPECT_EQ(t[0], 0.0f);
        EXPECT_EQ(t[63], 1.0f);
        EXPECT_EQ(t[64], 1.0f);
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(t[i] + t[63 - i], 1.0f, 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(synth_dsp_curve_sigmoid_table[31], 0.466805f);
    EXPECT_FLOAT_EQ(synth_dsp_curve_plateau_table[62], 0.952111f);
}

TEST(Transforms, CurveIsTheIdentityAtAmount64AndClampsBeyondOne)
{
    for (uint8_t type : {0, 1, 7})
        for (float x : {-1.0f, -0.6f, -0.1f, 0.0f, 0.3f, 0.75f, 1.0f})
            EXPECT_NEAR(once(kCurve, x, {{2, type}, {3, 64}}), x, 1e-6) << (int) type << " " << x;
    EXPECT_EQ(once(kCurve, 3.0f, {{3, 64}}), 1.0f);
    EXPECT_EQ(once(kCurve, -3.0f, {{3, 64}}), -1.0f);
    // Amount 0 is the log curve (type 0) or the plateau (type 1); 127 the exp or the sigmoid.
    EXPECT_NEAR(once(kCurve, 0.5f, {{2, 0}, {3, 0}}), synth_dsp_table_lerp(synth_dsp_curve_log_table, 31.5f), 1e-6);
    EXPECT_NEAR(once(kCurve, 0.5f, {{2, 1}, {3, 0}}), 0.5f, 1e-6);
    EXPECT_NEAR(once(kCurve, -0.25f, {{2, 1}, {3, 127}}), -synth_dsp_table_lerp(synth_dsp_curve_sigmoid_table, 15.75f), 1e-6);
}

TEST(Transforms, XformRangeMirrorAndRamp)
{
    EXPECT_NEAR(once(kXform, 0.25f, {{2, 127}, {3, 0}}), 0.75f, 1e-6); // mirrored
    EXPECT_NEAR(once(kXform, 0.25f, {{2, 0}, {3, 127}}), 0.25f, 1e-6);
    EXPECT_NEAR(once(kXform, 0.9f, {{2, 0}, {3, 64}}), 64.0f / 127.0f, 1e-6);
    EXPECT_NEAR(once(kXform, -0.5f, {{2, 0}, {3, 127}}), 0.0f, 1e-6);

    // Rise time 40: the ramp reaches the target in the table's time, linearly.
    ModHarness h(kXform);
    h.record[1] = kIn;
    h.record[6] = 40;
    h.sources[kIn] = 1.0f;
    const int steps = (int) synth_dsp_smoothing_time_table[40];
    std::vector<float> y;
    ASSERT_TRUE(h.render(steps + 2, &y));
    EXPECT_NEAR(y[0], 1.0f / (float) synth_dsp_smoothing_time_table[40], 1e-3);
    EXPECT_NEAR(y[(size_t) steps / 2], 0.5f, 0.02f);
    EXPECT_LT(y[(size_t) steps - 2], 1.0f);
    EXPECT_EQ(y[(size_t) steps + 1], 1.0f);
}

TEST(Transforms, QuantizeAndPolarize)
{
    struct Case
    {
        uint8_t steps;
        float x, expected;
    };
    const Case cases[] = {{0, 0.4f, 0.0f},   {1, 0.6f, 1.0f},   {2, 0.5f, 1.0f},  {5, 0.3f, 0.25f},
                          {5, 0.375f, 0.5f}, {5, -0.375f, -0.5f}, {5, 0.9f, 1.0f}, {127, 0.5f, 63.0f / 126.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(once(kQuantize, c.x, {{2, c.steps}}), c.expected) << (int) c.steps << " " << c.x;
    EXPECT_FLOAT_EQ(once(kPolarize, 0.5f, {{2, 0}}), 0.0f);
    EXPECT_FLOAT_EQ(once(kPolarize, 0.5f, {{2, 1}}), 0.75f);
    EXPECT_FLOAT_EQ(once(kPolarize, -1.0f, {{2, 9}}), 0.0f);
}

TEST(Transforms, SmoothFollowsAtOnceWithZeroTimesAndResets)
{
    for (uint8_t shape : {0, 1})
    {
        ModHarness h(kSmooth);
        h.record[1] = kIn;
        h.record[4] = shape;
        std::vector<float> y;
        h.before_block = [&](int b) { h.sources[kIn] = b % 2 ? 0.8f : -0.3f; };
        ASSERT_TRUE(h.render(6, &y));
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_FLOAT_EQ(y[i], i % 2 ? 0.8f : -0.3f) << (int) shape;
    }
    // Slow linked times, then a reset jumps to the input.
    ModHarness h(kSmooth);
    h.record[1] = kIn;
    h.record[2] = 100;
    h.record[3] = 0;  // ignored: linked
    h.record[5] = 1;
    h.record[6] = SYNTH_TRIGGER_LEGATO;
    h.sources[kIn] = 1.0f;
    ASSERT_TRUE(h.render(10));
    EXPECT_LT(h.out(), 0.1f);
    h.sources[kIn] = 0.0f;
    ASSERT_TRUE(h.render(10));
    EXPECT_GT(h.out(), 0.0f); // falling at the linked rise time, not at once
    h.before_block = [&](int) { h.triggers[SYNTH_TRIGGER_LEGATO] = 1; };
    h.sources[kIn] = 0.6f;
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(h.out(), 0.6f);
}

TEST(Transforms, AccumulateOverflowModes)
{
    // A square input accumulates its high-passed magnitude; each mode handles
    // the passage of 1.
    struct Case
    {
        uint8_t mode;
        int triggers_min, triggers_max;
        float lo, hi; // range of the outputs
    };
    const Case cases[] = {
        {0, 1, 1, 0.0f, 1.0f},    // saturate: one trigger, then 1.0 held
        {1, 2, 1000, 0.0f, 1.0f}, // reset
        {2, 2, 1000, 0.0f, 1.0f}, // wrap
        {3, 2, 1000, 0.0f, 1.0f}, // fold
        {4, 0, 0, 0.0f, 1e9f},    // unlimited
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.mode);
        ModHarness h(kAccumulate);
        h.record[1] = kIn;
        h.record[2] = 127; // gain 0.25
        h.record[3] = 0;
        h.record[4] = c.mode;
        h.record[6] = 1;
        h.before_block = [&](int b) { h.sources[kIn] = b % 10 < 5 ? 1.0f : -1.0f; };
        int fired = 0;
        float lo = 1e30f, hi = -1e30f;
        for (int b = 0; b < 400; ++b)
        {
            ASSERT_TRUE(h.render_block());
            fired += h.triggers[SYNTH_TRIGGER_CHANNEL_1];
            lo = std::fmin(lo, h.out());
            hi = std::fmax(hi, h.out());
        }
        EXPECT_GE(fired, c.triggers_min);
        EXPECT_LE(fired, c.triggers_max);
        EXPECT_GE(lo, c.lo);
        EXPECT_LE(hi, c.hi);
        if (c.mode == 0)
        {
            EXPECT_EQ(h.out(), 1.0f);
        }
        if (c.mode == 4)
        {
            EXPECT_GT(hi, 10.0f);
        }
    }
}

TEST(Transforms, AccumulateWrapEndsForAnyValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float n, expected;
    };
    const Case cases[] = {{1.0f, 1.0f}, {1.5f, 0.5f}, {2.0f, 1.0f}, {7.25f, 0.25f}, {inf, 0.0f}, {-inf, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {3e38f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(synth_dsp_mod_accumulate_wrap(c.n), c.expected) << c.n;

    // An unlimited accumulator grown huge, then switched to wrap: one block
    // brings it back into (0, 1].
    ModHarness h(kAccumulate);
    h.record[1] = kIn;
    h.record[2] = 127;
    h.record[3] = 0;
    h.record[4] = 4;
    h.before_block = [&](int b) { h.sources[kIn] = b % 2 ? 1e6f : -1e6f; };
    ASSERT_TRUE(h.render(200));
    EXPECT_GT(h.out(), 1e6f);
    h.record[4] = 2;
    ASSERT_TRUE(h.render_block());
    EXPECT_GT(h.out(), 0.0f);
    EXPECT_LE(h.out(), 1.0f);
}

TEST(Transforms, LookupTable)
{
    struct Case
    {
        uint8_t size, lerp;
        float x, expected; // in byte units
    };
    // Values 0, 8, 16, ... 120.
    const Case cases[] = {
        {1, 1, 0.7f, 0.0f},   {4, 1, 0.5f, 12.0f},   {4, 0, 0.5f, 8.0f},     {4, 1, 1.0f, 24.0f},
        {4, 1, 7.0f, 24.0f},  {4, 1, -2.0f, 0.0f},   {16, 1, 1.0f, 120.0f},  {16, 1, 0.9f, 108.0f},
        {0, 1, 0.9f, 0.0f},   {200, 1, 1.0f, 120.0f}, {17, 0, 0.5f, 56.0f},
    };
    for (const Case& c : cases)
    {
        ModHarness h(kLut16);
        h.record[1] = kIn;
        h.record[2] = c.size;
        h.record[3] = c.lerp;
        for (int k = 0; k < 16; ++k)
            h.record[4 + k] = (uint8_t) (8 * k);
        h.sources[kIn] = c.x;
        ASSERT_TRUE(h.render_block());
        EXPECT_NEAR(h.out(), c.expected / 128.0f, 1e-6)
            << (int) c.size << " " << (int) c.lerp << " " << c.x;
    }
    // Non-finite input reads the first entry.
    EXPECT_EQ(once(kLut16, std::numeric_limits<float>::quiet_NaN(), {{2, 4}, {4, 50}}), 50.0f / 128.0f);
}

} // namespace
