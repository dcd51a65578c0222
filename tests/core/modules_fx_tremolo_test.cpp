// Tremolo and rotary speakers: oscillator rates and depth from the rendered
// level of a steady input, the rotary's 240-sample path, and the stereo
// rotary's input choice.
#include "modules_fx_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using norva::test::FxHarness;
using namespace norva::test::fx;

constexpr uint8_t kTremolo = 11, kRotaryStereo = 17, kRotary = 28;

std::vector<float> steady(size_t n) { return std::vector<float>(n, 0.5f); }

std::vector<float> noise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = u(rng);
    return x;
}

// Frequency of y[skip..] around its mean.
double wobble_hz(std::vector<float> y, size_t skip)
{
    y.erase(y.begin(), y.begin() + (long) skip);
    double mean = 0.0;
    for (float v : y)
        mean += v;
    mean /= (double) y.size();
    for (float& v : y)
        v = (float) (v - mean);
    return norva::test::measure_frequency_hz(y);
}

TEST(TremoloEffect, LevelDipsTwicePerCycleAtItsRate)
{
    struct Case
    {
        uint8_t speed;
        double hz;
    };
    const Case cases[] = {{64, (2.0833334e-6 + 1.1230468e-6 * 64) * 48000}, {127, 7.0}, {100, (2.0833334e-6 + 1.1230468e-6 * 100) * 48000}};
    for (const Case& c : cases)
    {
        FxHarness h(kTremolo);
        h.record[2] = c.speed;
        h.record[3] = 127;
        const std::vector<float> x = steady(SYNTH_SAMPLE_RATE);
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render((int) (x.size() / SYNTH_BLOCK_SIZE), &y));
        EXPECT_NEAR(wobble_hz(y, 20000) / (2.0 * c.hz), 1.0, 0.002) << "speed " << (int) c.speed;
        const auto [lo, hi] = std::minmax_element(y.begin() + 20000, y.end());
        EXPECT_NEAR(*lo, 0.0, 0.002); // amount 127 touches 0
        EXPECT_NEAR(*hi, 0.5, 0.002);
    }
}

TEST(TremoloEffect, AmountZeroPassesTheSignal)
{
    FxHarness h(kTremolo);
    h.record[3] = 0;
    const std::vector<float> x = noise(4800, 1);
    feed_signal(h, &x);
    std::vector<float> y;
    ASSERT_TRUE(h.render(100, &y));
    EXPECT_EQ(y, x);
}

// The sample written 239 samples earlier sits at the write index once the
// index has advanced: depth 0 reads it.
TEST(RotarySpeaker, AmountZeroDelaysBy239SamplesTimes1Point7)
{
    FxHarness h(kRotary);
    h.record[3] = 0;
    const std::vector<float> x = noise(4800, 2);
    feed_signal(h, &x);
    std::vector<float> y;
    ASSERT_TRUE(h.render(100, &y));
    for (size_t i = 0; i < 239; ++i)
        ASSERT_EQ(y[i], 0.0f) << i;
    for (size_t i = 239; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 1.7f * x[i - 239], 1e-6f) << i;
}

TEST(RotarySpeaker, RotatesAtItsRate)
{
    // A steady input comes out as y (1.7 - 0.3 d), d the rotation's sine.
    struct Case
    {
        uint8_t speed;
        double hz;
    };
    const Case cases[] = {{0, 0.5}, {64, (1.0416667e-5 + 1.0579427e-6 * 64) * 48000}, {127, 7.0}};
    for (uint8_t type : {kRotary, kRotaryStereo})
        for (const Case& c : cases)
        {
            if (type == kRotaryStereo && c.speed != 127)
                continue; // the same core
            FxHarness h(type);
            h.record[2] = c.speed;
            h.record[3] = 127;
            const std::vector<float> x = steady((c.speed == 0 ? 3 : 1) * SYNTH_SAMPLE_RATE);
            feed_signal(h, &x, &x);
            std::vector<float> y;
            ASSERT_TRUE(h.render((int) (x.size() / SYNTH_BLOCK_SIZE), &y));
            EXPECT_NEAR(wobble_hz(y, 20000) / c.hz, 1.0, 0.002) << "type " << (int) type << " speed " << (int) c.speed;
            const auto [lo, hi] = std::minmax_element(y.begin() + 20000, y.end());
            EXPECT_NEAR(*lo, 0.5 * 1.4, 0.002);
            EXPECT_NEAR(*hi, 0.5 * 2.0, 0.002);
        }
}

TEST(RotarySpeaker, StereoInputByteChoosesTheSources)
{
    struct Case
    {
        uint8_t input;
        bool reads_main, reads_aux;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {9, true, true}};
    const std::vector<float> a = noise(9600, 3), b = noise(9600, 4), z(9600, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "input " << (int) c.input);
        auto run = [&](const std::vector<float>& m, const std::vector<float>& x, std::vector<float>* om,
                       std::vector<float>* oa) {
            FxHarness h(kRotaryStereo);
            h.record[1] = c.input;
            feed_signal(h, &m, &x);
            ASSERT_TRUE(h.render(200, om, oa));
        };
        std::vector<float> m1, a1, m2, a2, m3, a3;
        run(a, b, &m1, &a1);
        run(z, b, &m2, &a2); // main silenced
        run(a, z, &m3, &a3); // aux silenced
        EXPECT_EQ(m1 != m2, c.reads_main);
        EXPECT_EQ(m1 != m3, c.reads_aux);
        EXPECT_NE(m1, a1); // the two outputs differ even from one source
    }
}

} // namespace
