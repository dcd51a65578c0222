// Chorus, phaser and pitch shifter: the chorus delay read exactly from a
// delayed ramp, the LFO rates of chorus and phaser from the rendered output,
// the phaser's flat all-pass magnitude, the feedback loops' resonance and
// bounds, and the pitch shifter's ratio.
#include "modules_fx_sweep.h"

#include "base/tables.h"
#include "dsp/fx/chorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using norva::test::FxHarness;
using namespace norva::test::fx;

constexpr uint8_t kChorus = 25, kPhaser = 26, kPitchShifter = 27;
constexpr double kSlope = 1e-5; // of the ramp fed to the chorus

// LFO frequency in Hz of a rate byte: the core steps once per 1 ms block at
// 0.7 of the byte's unipolar reading.
double lfo_hz(int byte)
{
    const float rate = 0.7f * (byte >= 127 ? 1.0f : (float) byte / 128.0f);
    const uint32_t c = (uint32_t) (rate * 65535.0f);
    return (double) (uint32_t) synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, c) / 4294967296.0 * 1000.0;
}

// The chorus's delay at every sample, read back from a delayed ramp (linear
// interpolation is exact on a ramp).
std::vector<float> chorus_delay(FxHarness& h, int blocks, std::vector<float>* out = nullptr)
{
    std::vector<float> x((size_t) blocks * SYNTH_BLOCK_SIZE);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (kSlope * (double) i);
    h.record[3] = 127;
    h.record[5] = 0;
    feed_signal(h, &x);
    std::vector<float> y;
    EXPECT_TRUE(h.render(blocks, &y));
    std::vector<float> d(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        d[i] = (float) ((double) i - (double) y[i] / kSlope);
    if (out != nullptr)
        *out = y;
    return d;
}

TEST(ChorusEffect, FixedDelayFollowsTheTimeByte)
{
    struct Case
    {
        uint8_t time;
        double delay;
    };
    // 0.0265 s times the unipolar time, at least 48 samples.
    const Case cases[] = {{64, 636.0}, {127, 1272.0}, {0, 48.0}, {1, 48.0}, {100, 0.0265 * 100 / 128 * 48000}};
    for (const Case& c : cases)
    {
        FxHarness h(kChorus);
        h.record[4] = c.time;
        h.record[7] = 0;
        std::vector<float> y;
        const std::vector<float> d = chorus_delay(h, 500, &y);
        // The send gain rests a few 1e-5 below 1 (its smoother stalls in
        // single precision): take the ramp's slope from the output itself.
        const size_t i = 450 * SYNTH_BLOCK_SIZE;
        const double slope = ((double) y[i] - (double) y[i - 4800]) / 4800.0;
        // Within a tenth of a sample (the delay smoother stalls just short of
        // its target in single precision).
        EXPECT_NEAR((double) i - (double) y[i] / slope, c.delay, 0.1) << "time " << (int) c.time;
    }
}

TEST(ChorusEffect, LfoSweepsTheDelayAtItsRate)
{
    for (uint8_t rate : {64, 110})
    {
        FxHarness h(kChorus);
        h.record[4] = 64;
        h.record[6] = rate;
        h.record[7] = 127; // +-312 samples around 636
        const int blocks = 4500;
        std::vector<float> d = chorus_delay(h, blocks);
        d.erase(d.begin(), d.begin() + 20000);
        double lo = 1e9, hi = -1e9, mean = 0.0;
        for (float v : d)
        {
            lo = std::min(lo, (double) v);
            hi = std::max(hi, (double) v);
            mean += v;
        }
        mean /= (double) d.size();
        for (float& v : d)
            v = (float) (v - mean);
        const double expected = lfo_hz(rate);
        EXPECT_NEAR(norva::test::measure_frequency_hz(d) / expected, 1.0, 0.01) << "rate " << (int) rate;
        // The per-sample delay smoother (time constant 1 / (1 - 0.99856144)
        // samples) rounds off the sweep of +-312 samples.
        const double wt = 2.0 * std::numbers::pi * expected / SYNTH_SAMPLE_RATE / (1.0 - 0.99856144);
        EXPECT_NEAR((hi - lo) / 2.0, 312.0 / std::sqrt(1.0 + wt * wt), 8.0) << "rate " << (int) rate;
    }
}

// Phase of a 1000 Hz tone in each block (48 samples, one period).
std::vector<float> block_phases(const std::vector<float>& y, size_t first_block)
{
    std::vector<float> p;
    for (size_t b = first_block; (b + 1) * SYNTH_BLOCK_SIZE <= y.size(); ++b)
        p.push_back((float) std::arg(tone(y, b * SYNTH_BLOCK_SIZE, SYNTH_BLOCK_SIZE, 1000.0)));
    return p;
}

TEST(PhaserEffect, AllPassWithoutFeedbackAndSweptAtItsRate)
{
    for (uint8_t rate : {64, 100})
    {
        FxHarness h(kPhaser);
        h.record[3] = 127;
        h.record[4] = rate;
        h.record[5] = 0;
        const int blocks = 5000;
        const std::vector<float> x = sine(1000.0, 0.5, (size_t) blocks * SYNTH_BLOCK_SIZE);
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render(blocks, &y));
        // Flat magnitude: every block carries the full tone.
        for (size_t b = 500; b < (size_t) blocks; b += 250)
            EXPECT_NEAR(std::abs(tone(y, b * SYNTH_BLOCK_SIZE, SYNTH_BLOCK_SIZE, 1000.0)), 0.5, 0.005) << b;
        // The phase through the stages swings with the LFO: its rate, read
        // at one value per block (1000 Hz), scaled to the 48 kHz measure.
        std::vector<float> p = block_phases(y, 500);
        for (size_t i = 1; i < p.size(); ++i)
            while (p[i] - p[i - 1] > std::numbers::pi)
                p[i] -= (float) (2.0 * std::numbers::pi);
        for (size_t i = 1; i < p.size(); ++i)
            while (p[i] - p[i - 1] < -std::numbers::pi)
                p[i] += (float) (2.0 * std::numbers::pi);
        double mean = 0.0;
        for (float v : p)
            mean += v;
        mean /= (double) p.size();
        for (float& v : p)
            v = (float) (v - mean);
        const double measured = norva::test::measure_frequency_hz(p) / SYNTH_BLOCK_SIZE;
        EXPECT_NEAR(measured / lfo_hz(rate), 1.0, 0.01) << "rate " << (int) rate;
    }
}

double cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

TEST(PitchShifterEffect, RatioWithinACent)
{
    struct Case
    {
        float pitch; // the pitch byte's value (a modulated slot for +7)
        double semitones;
    };
    const Case cases[] = {{127.0f, 12.0}, {101.34f, 7.0}, {64.0f, 0.0}, {0.0f, -12.0}, {96.0f, 6.0}};
    for (uint8_t window : {127, 64})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " window " << (int) window);
            FxHarness h(kPitchShifter);
            h.record[3] = 127;
            h.record[5] = window;
            if (c.pitch == std::floor(c.pitch))
                h.record[4] = (uint8_t) c.pitch;
            else
                h.modulate(4, 3, c.pitch);
            const int blocks = 3000;
            const std::vector<float> x = sine(440.0, 0.5, (size_t) blocks * SYNTH_BLOCK_SIZE);
            feed_signal(h, &x);
            std::vector<float> y;
            ASSERT_TRUE(h.render(blocks, &y));
            // Short segments: those inside a cross-fade read off, the median not.
            std::vector<double> f;
            for (size_t s = 24000; s + 4096 <= y.size(); s += 4096)
            {
                const std::vector<float> seg(y.begin() + (long) s, y.begin() + (long) s + 4096);
                f.push_back(norva::test::measure_frequency_hz(seg));
            }
            std::nth_element(f.begin(), f.begin() + (long) f.size() / 2, f.end());
            EXPECT_NEAR(cents(f[f.size() / 2], 440.0 * std::pow(2.0, c.semitones / 12.0)), 0.0, 1.0);
        }
}

TEST(PitchShifterEffect, NoShiftPlaysTheInputOneWindowLater)
{
    // At byte 64 the offset B stays at 0, where the cross-fade takes the older
    // tap: the output is the input delayed by the window A (960 samples at
    // window byte 0), faded in from the dry input after creation.
    FxHarness h(kPitchShifter);
    h.record[3] = 127;
    h.record[5] = 0;
    std::vector<float> x(200 * SYNTH_BLOCK_SIZE, 0.0f);
    x[5000] = 1.0f;
    feed_signal(h, &x);
    std::vector<float> y;
    ASSERT_TRUE(h.render(200, &y));
    const auto peak = std::max_element(y.begin() + 5100, y.end()) - y.begin();
    EXPECT_NEAR((double) peak, 5000.0 + 960.0, 1.0);
}

} // namespace

namespace {

double peak_after(const std::vector<float>& y, size_t from)
{
    double p = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        p = std::max(p, (double) std::fabs(y[i]));
    return p;
}

// A tone on a peak of the chorus's comb at full feedback: at a small level
// the loop rings up as its gain says, 1 / (1 - 0.9216); at full scale what
// is fed back saturates instead of coming out 12.8 times louder.
TEST(ChorusEffect, FeedbackResonatesAtSmallLevelsAndSaturatesAtLargeOnes)
{
    const double peak_hz = 10.0 * 48000.0 / 636.0; // time 64: 636 samples
    struct Case
    {
        double amplitude, low, high;
    };
    const Case cases[] = {{0.01, 0.01 / (1.0 - 0.9216) * 0.95, 0.01 / (1.0 - 0.9216) * 1.05}, {0.5, 1.0, 3.0}};
    for (const Case& c : cases)
    {
        FxHarness h(kChorus);
        h.record[2] = 127;
        h.record[3] = 127; // wet only
        h.record[4] = 64;
        h.record[5] = 127;
        h.record[7] = 0;
        const int blocks = 1200;
        const std::vector<float> x = sine(peak_hz, c.amplitude, (size_t) blocks * SYNTH_BLOCK_SIZE);
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render(blocks, &y));
        const double level = std::abs(tone(y, 800 * SYNTH_BLOCK_SIZE, 400 * SYNTH_BLOCK_SIZE, peak_hz));
        EXPECT_GT(level, c.low) << c.amplitude;
        EXPECT_LT(level, c.high) << c.amplitude;
    }
}

// An offset on the bus (a pulse wave's DC) does not circle in the loops:
// it comes out once, not 1 / (1 - k) times (up to 100 in the phaser).
TEST(PhaserEffect, OffsetPassesOnceThroughTheFeedbackLoops)
{
    for (uint8_t type : {kPhaser, kChorus})
    {
        FxHarness h(type);
        h.record[2] = 127;
        h.record[3] = 127;
        h.record[5] = 127;
        const int blocks = 1500;
        std::vector<float> x = sine(300.0, 0.25, (size_t) blocks * SYNTH_BLOCK_SIZE);
        for (float& v : x)
            v += 0.5f;
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render(blocks, &y));
        double mean = 0.0;
        const size_t from = 1000 * SYNTH_BLOCK_SIZE;
        for (size_t i = from; i < y.size(); ++i)
            mean += y[i];
        mean /= (double) (y.size() - from);
        EXPECT_NEAR(mean, 0.5, 0.05) << "type " << (int) type;
        EXPECT_LT(peak_after(y, from), 3.0) << "type " << (int) type;
    }
}

} // namespace
