// Brass model: playing range and release, the silent attack after a breath
// start, the output low-pass, bend independence, pitch, and the mended ring
// reads and block counter.
#include "dsp/osc/brass.h"
#include "dsp/osc/model_helpers.h"
#include "support/module_harness.h"
#include "tools/ventalo_calibration/ventalo_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kBrass = 15;

// RMS of `count` blocks from block `first` (several periods at the pitches used).
double rms(const std::vector<float>& y, int first, int count)
{
    double s = 0.0;
    const size_t from = (size_t) first * SYNTH_BLOCK_SIZE, to = from + (size_t) count * SYNTH_BLOCK_SIZE;
    for (size_t i = from; i < to; ++i)
        s += (double) y[i] * y[i];
    return std::sqrt(s / (double) (to - from));
}

TEST(BrassModel, PlaysOnlyIntegerPitches47To86)
{
    struct Case
    {
        float pitch;
        bool sounds;
    };
    for (Case c : {Case{46.99f, false}, Case{47.0f, true}, Case{86.99f, true}, Case{87.0f, false}, Case{20.0f, false},
                   Case{127.0f, false}})
    {
        OscHarness h(kBrass);
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
        std::vector<float> y;
        ASSERT_TRUE(h.render(200, &y));
        double peak = 0.0;
        for (float v : y)
            peak = std::max(peak, (double) std::fabs(v));
        if (c.sounds)
            EXPECT_GT(peak, 0.1) << c.pitch;
        else
            EXPECT_EQ(peak, 0.0) << c.pitch;
    }
}

TEST(BrassModel, ReleasesWhenThePitchLeavesTheRange)
{
    OscHarness h(kBrass);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
    ASSERT_TRUE(h.render(200));
    h.pitches[SYNTH_PITCH_CONTROLLER] = 90.0f;
    std::vector<float> y;
    ASSERT_TRUE(h.render(60, &y));
    // The gain target reaches 0 after about 6 blocks; the per-sample gain
    // smoother (14.5 ms) follows.
    EXPECT_GT(rms(y, 0, 4), 0.05);
    EXPECT_LT(rms(y, 40, 4), 0.02 * rms(y, 0, 4));
    EXPECT_GE(h.as<synth_dsp_osc_brass>()->release_count, 60u);
}

TEST(BrassModel, SilentFor16BlocksAfterABreathStart)
{
    // From construction: exactly 0, then the sound fades in.
    OscHarness h(kBrass);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
    std::vector<float> y;
    ASSERT_TRUE(h.render(40, &y));
    for (size_t i = 0; i < 16 * SYNTH_BLOCK_SIZE; ++i)
        ASSERT_EQ(y[i], 0.0f) << i;
    EXPECT_GT(rms(y, 32, 8), 0.01);

    // After a second of rest the released gain is all but 0, and it stays
    // shut for the 16 blocks of the new breath.
    h.level = 0.0f;
    ASSERT_TRUE(h.render(1000));
    h.level = 1.0f;
    y.clear();
    ASSERT_TRUE(h.render(40, &y));
    for (size_t i = 0; i < 16 * SYNTH_BLOCK_SIZE; ++i)
        ASSERT_LT(std::fabs(y[i]), 1e-6f) << i;
    EXPECT_GT(rms(y, 32, 8), 0.01);
}

TEST(BrassModel, OutputLowPassGainAtDcIs1_25)
{
    synth_dsp_brass_lowpass_t lp;
    float y = 0.0f;
    for (int n = 0; n < 20000; ++n)
        y = lp.process(1.0f);
    EXPECT_NEAR(y, 1.25f, 1e-4f);
}

TEST(BrassModel, IgnoresTheBend)
{
    OscHarness a(kBrass), b(kBrass);
    a.pitches[SYNTH_PITCH_CONTROLLER] = b.pitches[SYNTH_PITCH_CONTROLLER] = 62.0f;
    b.bend = 0.8f;
    std::vector<float> ya, yb;
    synth_random_generator_set_state(99);
    synth_random_table_init();
    ASSERT_TRUE(a.render(100, &ya));
    synth_random_generator_set_state(99);
    synth_random_table_init();
    ASSERT_TRUE(b.render(100, &yb));
    EXPECT_EQ(ya, yb);
}

TEST(BrassModel, PlaysInTuneAtDefaultSettings)
{
    // Measured: -3.9 cents across the range at full breath (the preset's
    // breath-dependent pitch offset).
    double worst = 0.0;
    for (int key = 47; key <= 86; key += 3)
    {
        OscHarness h(kBrass);
        h.pitches[SYNTH_PITCH_CONTROLLER] = (float) key;
        std::vector<float> y;
        ASSERT_TRUE(h.render((int) (ventalo_calibration::kSamples / SYNTH_BLOCK_SIZE) + 1, &y));
        const double target = ventalo_calibration::key_hz(key);
        const auto m = ventalo_calibration::measure(y, target);
        ASSERT_GT(m.hz, 0.0) << key;
        const double c = 1200.0 * std::log2(m.hz / target);
        EXPECT_NEAR(c, 0.0, 5.0) << "key " << key;
        worst = std::max(worst, std::fabs(c));
    }
    RecordProperty("worst_cents", std::to_string(worst));
}

TEST(BrassModel, RingReadsStayInsideTheRing)
{
    // Lengths of a whole ring or more read 0, not a value from before the
    // ring; a length just short of it reads the oldest entry.
    std::vector<float> ring(SYNTH_BRASS_RING);
    for (int i = 0; i < SYNTH_BRASS_RING; ++i)
        ring[(size_t) i] = (float) (i + 1);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        uint32_t write;
        float length;
        float expected;
    };
    for (Case c : {Case{0, 4096.0f, 0.0f}, Case{100, 9000.0f, 0.0f}, Case{5, inf, 0.0f}, Case{5, nan, 0.0f},
                   Case{0, 4.0f, 4093.0f}, Case{100, 4.0f, 97.0f}, Case{10, 4095.0f, 12.0f}})
    {
        EXPECT_EQ(synth_dsp_ring_read<SYNTH_BRASS_RING>(ring.data(), c.write, c.length), c.expected)
            << c.write << " " << c.length;
    }
    // Between two entries the cubic passes through a straight line exactly.
    EXPECT_FLOAT_EQ(synth_dsp_ring_read<SYNTH_BRASS_RING>(ring.data(), 200, 10.5f), 190.5f);
}

TEST(BrassModel, BlockCountSaturatesInsteadOfWrapping)
{
    // A breath held for 65,536 blocks (65 s) keeps sounding; a 16-bit count
    // would wrap to 0 and shut the gain for 16 blocks.
    OscHarness h(kBrass);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
    ASSERT_TRUE(h.render(200));
    auto* b = h.as<synth_dsp_osc_brass>();
    for (uint32_t count : {65535u, UINT32_MAX - 1})
    {
        b->block_count = count;
        std::vector<float> y;
        ASSERT_TRUE(h.render(30, &y));
        EXPECT_GT(rms(y, 20, 10), 0.7 * rms(y, 0, 10)) << count;
        EXPECT_GE(b->block_count, std::min<uint64_t>((uint64_t) count + 30, UINT32_MAX)) << count;
    }
}

} // namespace
