// Filter bank and comb filter: band-pass magnitudes against the analytic
// response, the comb's delay lengths and feedback coefficients, its peak
// spacing measured from a rendered impulse response, and its 16-bit input.
#include "modules_fx_sweep.h"

#include "base/curve_tables.h"
#include "base/tables.h"
#include "dsp/fx/filter_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using norva::test::FxHarness;
using namespace norva::test::fx;
using cd = std::complex<double>;

constexpr uint8_t kComb = 5, kBank = 6;

double note_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

TEST(SigmoidCurve, IsSymmetricAndEndsAtOne)
{
    for (int i = 0; i <= 63; ++i)
        EXPECT_NEAR(synth_dsp_curve_sigmoid_table[i] + synth_dsp_curve_sigmoid_table[63 - i], 1.0f, 1e-6f) << i;
    EXPECT_EQ(synth_dsp_curve_sigmoid_table[0], 0.0f);
    EXPECT_EQ(synth_dsp_curve_sigmoid_table[64], 1.0f);
    EXPECT_NEAR(synth_dsp_curve_sigmoid_table[62], 0.9997f, 1e-6f);
}

TEST(FilterBank, BandsMatchTheAnalyticBandPass)
{
    struct Case
    {
        uint8_t semitone, resonance;
        double probe; // times the band's frequency
        double amplitude;
        int settle; // blocks: a narrow band rings for a while
    };
    const Case cases[] = {{64, 0, 1.0, 0.08, 100}, {76, 0, 1.0, 0.08, 100}, {52, 0, 1.5, 0.08, 100},
                          {64, 64, 2.0, 0.05, 300}, {70, 100, 0.5, 0.05, 300}, {64, 32, 1.0, 0.005, 1200}};
    const double pitch = 57.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "semitone " << (int) c.semitone << " resonance " << (int) c.resonance);
        FxHarness h(kBank);
        h.pitches[SYNTH_PITCH_CONTROLLER] = (float) pitch;
        h.record[3] = 127;
        h.record[4] = c.semitone;
        h.record[12] = c.resonance;
        h.record[16] = 127;
        for (int k = 1; k < 4; ++k)
            h.record[16 + k] = 0;
        const double f = note_hz(pitch + c.semitone - 64) / SYNTH_SAMPLE_RATE;
        const double D = 10.0 * std::pow(10.0, 2.0 * c.resonance / 64.0);
        const double hz = f * SYNTH_SAMPLE_RATE * c.probe;
        const cd s(0.0, std::tan(std::numbers::pi * hz / SYNTH_SAMPLE_RATE) / std::tan(std::numbers::pi * f));
        const double expected = 20.0 * std::log10(std::abs(s / (s * s + s / D + 1.0)) / 8.0);
        const size_t settle = (size_t) c.settle * SYNTH_BLOCK_SIZE, n = 9600;
        const std::vector<float> x = sine(hz, c.amplitude, settle + n);
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render((int) ((settle + n) / SYNTH_BLOCK_SIZE), &y));
        EXPECT_NEAR(20.0 * std::log10(std::abs(tone(y, settle, n, hz)) / c.amplitude), expected, 0.5);
    }
}

TEST(FilterBank, LevelsZeroGiveSilenceAndTheSumIsClipped)
{
    FxHarness silent(kBank);
    for (int k = 0; k < 4; ++k)
        silent.record[16 + k] = 0;
    std::vector<float> y;
    ASSERT_TRUE(silent.render(300, &y));
    for (size_t i = 200 * SYNTH_BLOCK_SIZE; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.0f, 5e-5f) << i; // the mix rests some 1e-5 below 1

    // Four narrow bands on a loud tone: the soft clipper holds the sum at 1.
    FxHarness loud(kBank);
    loud.pitches[SYNTH_PITCH_CONTROLLER] = 57.0f;
    for (int k = 0; k < 4; ++k)
    {
        loud.record[12 + k] = 127;
        loud.record[16 + k] = 127;
    }
    const std::vector<float> x = sine(note_hz(57.0), 1.0, 48000);
    feed_signal(loud, &x);
    y.clear();
    ASSERT_TRUE(loud.render(1000, &y));
    float most = 0.0f;
    for (float v : y)
        most = std::max(most, std::fabs(v));
    EXPECT_LE(most, 1.0f);
    EXPECT_GT(most, 0.99f);
}

TEST(CombFilter, DelayIsOnePeriodOfTheNote)
{
    // Within 0.05 % of 48000 / f from note 12 up; note 0 plays about 5,871.
    for (int note = 12; note <= 127; ++note)
    {
        const double samples = synth_dsp_comb_delay((float) note) / 65536.0;
        EXPECT_NEAR(samples / (SYNTH_SAMPLE_RATE / note_hz(note)), 1.0, 5e-4) << note;
    }
    EXPECT_NEAR(synth_dsp_comb_delay(69.0f) / 65536.0, 109.09, 0.01);
    EXPECT_NEAR(synth_dsp_comb_delay(127.0f) / 65536.0, 3.83, 0.01);
    EXPECT_NEAR(synth_dsp_comb_delay(0.0f) / 65536.0, 5871.0, 1.0);
    EXPECT_LE(synth_dsp_comb_delay(std::numeric_limits<float>::quiet_NaN()), 1 << 29);
}

TEST(CombFilter, FeedbackCoefficientFromTheShapedAmount)
{
    auto shaped = [](int byte) {
        const float a = 63.0f * (byte >= 127 ? 1.0f : (float) byte / 128.0f);
        return synth_dsp_table_lerp(synth_dsp_curve_sigmoid_table, a);
    };
    EXPECT_EQ(synth_dsp_comb_feedback(shaped(0)), -32766);
    EXPECT_EQ(synth_dsp_comb_feedback(shaped(127)), 32728);
    EXPECT_NEAR(synth_dsp_comb_feedback(shaped(64)), 0, 300);
    EXPECT_EQ(synth_dsp_comb_feedback(std::numeric_limits<float>::quiet_NaN()), -32766);
}

TEST(CombFilter, InputsWrapInSixteenBits)
{
    struct Case
    {
        float x;
        int32_t sample;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{0.5f, 16383},  {-1.0f, -32767}, {1.5f, -16386}, {2.0f, -2},
                          {1e30f, 0},     {-inf, 0},       {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(synth_dsp_comb_sample(c.x), c.sample) << c.x;
}

TEST(CombFilter, PeaksAreSpacedAtTheTunedNote)
{
    // The impulse response repeats every period: its autocorrelation peaks at
    // 48000 / f, and the spectrum's peaks lie f apart.
    for (double note : {45.0, 57.5, 69.0, 81.0})
    {
        FxHarness h(kComb);
        h.pitches[SYNTH_PITCH_CONTROLLER] = (float) note;
        h.record[3] = 127;
        h.record[4] = 127;
        std::vector<float> x(30000, 0.0f);
        x[10000] = 0.5f;
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render((int) (x.size() / SYNTH_BLOCK_SIZE), &y));
        const double period = SYNTH_SAMPLE_RATE / note_hz(note);
        auto corr = [&](int lag) {
            double s = 0.0;
            for (size_t i = 10000; i + (size_t) lag < y.size(); ++i)
                s += (double) y[i] * y[i + (size_t) lag];
            return s;
        };
        int best = (int) period - 3;
        for (int lag = (int) period - 3; lag <= (int) period + 3; ++lag)
            if (corr(lag) > corr(best))
                best = lag;
        const double a = corr(best - 1), b = corr(best), c = corr(best + 1);
        const double measured = best + 0.5 * (a - c) / (a - 2.0 * b + c);
        EXPECT_NEAR(measured / period, 1.0, 2e-3) << "note " << note;
    }
}

// Silence after a burst rings out to exactly 0 at every feedback: the loop's
// product rounds toward zero, where a flooring shift settled on a negative
// limit cycle from feedback byte 76 up.
TEST(CombFilter, SilenceAfterABurstRingsOutToZero)
{
    for (uint8_t feedback : {76, 100, 120, 127})
    {
        FxHarness h(kComb);
        h.pitches[SYNTH_PITCH_CONTROLLER] = 120.0f; // a short loop rings out within a second
        h.record[3] = 127;
        h.record[4] = feedback;
        std::vector<float> x(96000, 0.0f);
        for (size_t i = 0; i < 2400; ++i)
            x[i] = 0.5f * (float) std::sin(0.05 * (double) i) * ((i / 7) % 2 ? 1.0f : -1.0f);
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render((int) (x.size() / SYNTH_BLOCK_SIZE), &y));
        float rest = 0.0f;
        for (size_t i = y.size() - 4800; i < y.size(); ++i)
            rest = std::max(rest, std::fabs(y[i]));
        EXPECT_EQ(rest, 0.0f) << (int) feedback;
    }
}

} // namespace
