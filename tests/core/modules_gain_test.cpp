// Amplifier, overdrive and VCA: their static curves measured from rendered
// steady tones, the VCA's smoothing, bus choice, hostile input.
#include "base/drive_gain.h"
#include "base/dsp_math.h"
#include "dsp/fx/gain.h"
#include "modules_fx_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::FxHarness;
using norva::test::fx_peak;

constexpr uint8_t kVca = 10, kAmplifier = 18, kDrive = 19;

// Peak of the main bus over the last 50 of 300 blocks of a 100 Hz sine.
double settled_peak(FxHarness& h, double amplitude)
{
    h.feed = norva::test::fx_sine_feed(amplitude, 100.0, 0.3, 1000.0);
    std::vector<float> main;
    EXPECT_TRUE(h.render(300, &main));
    return fx_peak(main, 250 * SYNTH_BLOCK_SIZE);
}

TEST(Amplifier, PeakFollowsTheDriveGainCurves)
{
    struct Case
    {
        uint8_t gain, dry_wet, oversampling;
        double tolerance; // relative
    };
    const Case cases[] = {
        {0, 127, 0, 1e-4},  {16, 127, 0, 1e-4}, {32, 127, 0, 1e-4},  {48, 127, 0, 1e-4}, {64, 127, 0, 1e-4},
        {96, 127, 0, 1e-4}, {126, 127, 0, 1e-4}, {127, 127, 0, 1e-4}, {32, 127, 1, 0.01}, {64, 127, 2, 0.01},
        {100, 127, 1, 0.02}, {100, 127, 2, 0.02}, {0, 64, 0, 1e-4},  {0, 64, 2, 1e-4},
    };
    const double amplitude = 0.25;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "gain " << (int) k.gain << " dry/wet " << (int) k.dry_wet
                                          << " oversampling " << (int) k.oversampling);
        FxHarness h(kAmplifier);
        h.record[2] = k.dry_wet;
        h.record[3] = k.gain;
        h.record[4] = k.oversampling;
        float a, b;
        synth_dsp_drive_gain_lookup(synth_dsp_unipolar(k.gain), &a, &b);
        const double m = synth_dsp_unipolar(k.dry_wet);
        // The clipper is odd and monotone: the peak maps to the peak.
        const double wet = b * synth_dsp_soft_clip((float) (a * amplitude));
        const double expected = std::fabs((1.0 - m) * amplitude + m * wet);
        EXPECT_NEAR(settled_peak(h, amplitude), expected, k.tolerance * std::max(expected, 0.1));
    }
}

TEST(Amplifier, SmallSignalGainAtTheDefaultIsAboutHalf)
{
    // The `gain` display shows 100 % at byte 32 (the drive), while the
    // small-signal gain A * B at entry 15.5 of the curves is 0.5.
    FxHarness h(kAmplifier);
    h.record[2] = 127;
    const double peak = settled_peak(h, 0.01);
    EXPECT_NEAR(peak / 0.01, 0.5, 0.02);
}

TEST(Overdrive, OutputGainAndSaturatorCurve)
{
    // out = 10^(-h/2) x (|x| + 20h) / (x^2 + 1 + |x| (20h - 1)), h settled.
    auto curve = [](double x, double h) {
        return std::pow(10.0, -h / 2.0) * x * (x + 20.0 * h) / (x * x + 1.0 + x * (20.0 * h - 1.0));
    };
    struct Case
    {
        uint8_t drive, oversampling;
        double amplitude, tolerance;
    };
    const Case cases[] = {
        {0, 0, 1.0, 1e-3},   {0, 0, 0.5, 1e-3},    {127, 0, 1.0, 1e-3}, {127, 0, 0.05, 1e-3},
        {64, 0, 0.2, 1e-3},  {32, 0, 3.0, 1e-3},   {64, 1, 0.2, 0.01},  {127, 2, 0.05, 0.01},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "drive " << (int) k.drive << " oversampling " << (int) k.oversampling
                                          << " amplitude " << k.amplitude);
        FxHarness h(kDrive);
        h.record[2] = 127;
        h.record[3] = k.drive;
        h.record[4] = k.oversampling;
        const double expected = curve(k.amplitude, synth_dsp_unipolar(k.drive));
        EXPECT_NEAR(settled_peak(h, k.amplitude), expected, k.tolerance * expected);
    }
    FxHarness full(kDrive);
    full.record[2] = 127;
    full.record[3] = 127;
    EXPECT_NEAR(settled_peak(full, 1.0), 0.316, 0.001); // -10 dB at full drive
}

TEST(Vca, GainFollowsItsLevel)
{
    for (uint8_t level : {0, 1, 32, 64, 127})
    {
        FxHarness h(kVca);
        h.record[2] = level;
        EXPECT_NEAR(settled_peak(h, 0.5), 0.5 * synth_dsp_unipolar(level), 5e-5) << (int) level;
    }
    // A modulated level glides per sample with 0.99856144.
    FxHarness h(kVca);
    h.record[2] = 127;
    h.feed = norva::test::fx_dc_feed(1.0f, 0.0f);
    ASSERT_TRUE(h.render(300));
    h.modulate(2, 3, 0.0f);
    std::vector<float> y;
    ASSERT_TRUE(h.render(10, &y));
    for (size_t n : {0u, 47u, 479u})
    {
        EXPECT_NEAR(y[n], std::pow(0.99856144, (double) n + 1.0), 1e-4) << n;
    }
}

TEST(GainEffects, BusByteChoosesTheBusAndLeavesTheOther)
{
    for (uint8_t type : {kVca, kAmplifier, kDrive})
        for (uint8_t bus : {0, 1, 2, 255})
        {
            FxHarness h(type);
            h.record[1] = bus;
            h.record[2] = type == kVca ? 0 : 127; // VCA: silence the chosen bus
            h.record[3] = 0;                      // amplifier: input gain 0
            std::vector<float> main, aux;
            ASSERT_TRUE(h.render(300, &main, &aux));
            const size_t from = 200 * SYNTH_BLOCK_SIZE;
            const double chosen = fx_peak(bus == 0 ? main : aux, from);
            const double other = fx_peak(bus == 0 ? aux : main, from);
            EXPECT_EQ(other, bus == 0 ? 0.25 : 0.5) << "type " << (int) type << " bus " << (int) bus;
            if (type != kDrive)
            {
                EXPECT_LT(chosen, 1e-3) << "type " << (int) type << " bus " << (int) bus;
            }
        }
}

TEST(GainEffects, SurviveHostileInput)
{
    for (uint8_t type : {kVca, kAmplifier, kDrive})
    {
        norva::test::fx_hostile_sweep(type, norva::test::fx_sweep_blocks());
        for (uint8_t os : {0, 1, 2})
            norva::test::fx_non_finite_both_buses(type, {0, 127, 127, os}, 1.001e4f);
    }
}

} // namespace
