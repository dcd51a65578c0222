// Ladder, state-variable filter and simple EQ: magnitudes measured from
// rendered sines against the analytic responses of the filter structures
// (with the exact tangent and the exact note frequencies), keyfollow, mode
// fallbacks, and the random sweep.
#include "modules_fx_sweep.h"

#include "dsp/fx/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using norva::test::FxHarness;
using namespace norva::test::fx;
using cd = std::complex<double>;

constexpr uint8_t kSvf = 7, kLadder = 8, kEq = 9;

// Normalised cutoff F (g = tan(pi F / 2)) of cutoff byte v, keyfollow byte k
// at controller pitch p, from the note's exact frequency.
double cutoff_of(int v, int k, double p)
{
    const double cut = v >= 127 ? 1.0 : v / 128.0;
    const double kf = k >= 127 ? 1.0 : k / 64.0 - 1.0;
    const double x = std::clamp(cut + kf * (p - 0.375) / 128.0, 0.0, 1.0);
    const double note = 127.0 * x;
    return 3.0 * 440.0 * std::pow(2.0, (note - 69.0) / 12.0) / SYNTH_SAMPLE_RATE;
}

// s of the bilinear-transformed prototypes at hz for cutoff F.
cd s_at(double hz, double F)
{
    const double w = 2.0 * std::numbers::pi * hz / SYNTH_SAMPLE_RATE;
    return cd(0.0, std::tan(w / 2.0) / std::tan(std::numbers::pi * F / 2.0));
}

cd ladder_response(int mode, double r, cd s)
{
    const double k = 4.01 * r;
    const cd h = 1.0 / (1.0 + s);
    const cd u = (1.0 + 0.5 * k) / (1.0 + k * h * h * h * h);
    const cd y1 = u * h, y2 = y1 * h, y3 = y2 * h, y4 = y3 * h;
    switch (mode)
    {
    case 0: return y1;
    case 1: return y2;
    case 2: return y3;
    case 3: return y4;
    case 4: return u - y1;
    case 5: return u - 2.0 * y1 + y2;
    case 6: return u - 3.0 * y1 + 3.0 * y2 - y3;
    case 7: return u - 4.0 * y1 + 6.0 * y2 - 4.0 * y3 + y4;
    case 8: return 2.0 * y1 - 2.0 * y2;
    case 9: return 4.0 * y2 - 8.0 * y3 + 4.0 * y4;
    default: return u - 2.0 * y1 + 2.0 * y2;
    }
}

cd svf_response(int mode, double r, cd s)
{
    const double R = 1.0 - 1.02 * r;
    const cd d = s * s + 2.0 * R * s + 1.0;
    switch (mode)
    {
    case 0: return 1.0 / d;
    case 1: return s * s / d;
    case 2: return s / d;
    default: return (s * s + 1.0) / d;
    }
}

double db(double x) { return 20.0 * std::log10(x); }

// Gain in dB of the effect's main bus at hz (wet only), after settling.
double measured_gain_db(FxHarness& h, double hz, double amplitude)
{
    const size_t settle = 100 * SYNTH_BLOCK_SIZE, n = SYNTH_SAMPLE_RATE / 5;
    const std::vector<float> x = sine(hz, amplitude, settle + n);
    feed_signal(h, &x);
    std::vector<float> y;
    EXPECT_TRUE(h.render((int) ((settle + n) / SYNTH_BLOCK_SIZE), &y));
    return db(std::abs(tone(y, settle, n, hz)) / amplitude);
}

TEST(FilterEffects, MagnitudeMatchesTheAnalyticResponse)
{
    struct Case
    {
        uint8_t type, mode, resonance, cutoff;
        double probe; // times the cutoff frequency
    };
    const Case cases[] = {
        {kLadder, 0, 0, 64, 1.0},  {kLadder, 3, 0, 64, 1.0},  {kLadder, 3, 64, 64, 1.0}, {kLadder, 4, 0, 80, 1.0},
        {kLadder, 7, 32, 64, 2.0}, {kLadder, 8, 0, 64, 1.0},  {kLadder, 9, 48, 90, 0.7}, {kLadder, 10, 0, 64, 2.0},
        {kLadder, 1, 0, 120, 1.0}, {kSvf, 0, 0, 64, 1.0},     {kSvf, 0, 64, 64, 1.0},    {kSvf, 1, 0, 64, 1.0},
        {kSvf, 2, 100, 64, 1.0},   {kSvf, 3, 0, 64, 2.0},     {kSvf, 0, 0, 118, 1.0},    {kSvf, 1, 32, 20, 1.5},
    };
    const double pitch = 60.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << (int) c.type << " mode " << (int) c.mode << " reso "
                                          << (int) c.resonance << " cutoff " << (int) c.cutoff);
        FxHarness h(c.type);
        h.pitches[SYNTH_PITCH_CONTROLLER] = (float) pitch;
        h.record[3] = c.mode;
        h.record[4] = c.cutoff;
        h.record[5] = c.resonance;
        const double F = cutoff_of(c.cutoff, h.record[6], pitch);
        const double hz = F * SYNTH_SAMPLE_RATE / 2.0 * c.probe;
        const double r = c.resonance / 128.0;
        const cd s = s_at(hz, F);
        const double expected = db(std::abs(c.type == kLadder ? ladder_response(c.mode, r, s) : svf_response(c.mode, r, s)));
        EXPECT_NEAR(measured_gain_db(h, hz, 0.02), expected, 0.5) << hz << " Hz";
    }
}

TEST(FilterEffects, KeyfollowMovesTheCutoffWithThePlayedNote)
{
    // Keyfollow 127 moves the cutoff 127/128 semitone per semitone, 64 not at
    // all, 0 the other way: the low-pass gain at a fixed probe follows.
    struct Case
    {
        uint8_t keyfollow;
        double pitch;
    };
    const Case cases[] = {{127, 36.0}, {127, 60.0}, {127, 84.0}, {64, 84.0}, {0, 36.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "keyfollow " << (int) c.keyfollow << " pitch " << c.pitch);
        FxHarness h(kLadder);
        h.pitches[SYNTH_PITCH_CONTROLLER] = (float) c.pitch;
        h.record[3] = 1; // two poles: a steep slope makes the test sensitive
        h.record[4] = 64;
        h.record[6] = c.keyfollow;
        const double F = cutoff_of(64, c.keyfollow, c.pitch);
        const double hz = 1000.0;
        const double expected = db(std::abs(ladder_response(1, 0.0, s_at(hz, F))));
        EXPECT_NEAR(measured_gain_db(h, hz, 0.02), expected, 0.5);
    }
}

TEST(FilterEffects, ModesOutOfRangeFallBackToTheFirstLowPass)
{
    for (auto [type, bad] : {std::pair<uint8_t, uint8_t>{kLadder, 11}, {kLadder, 200}, {kSvf, 4}, {kSvf, 255}})
    {
        FxHarness a(type), b(type);
        a.record[3] = bad;
        b.record[3] = 0;
        std::vector<float> ya, yb;
        ASSERT_TRUE(a.render(40, &ya));
        ASSERT_TRUE(b.render(40, &yb));
        EXPECT_EQ(ya, yb) << "type " << (int) type << " mode " << (int) bad;
    }
}

TEST(FilterEffects, SimpleEqMatchesItsOnePoles)
{
    // Peak Q 0: a one-pole high-pass then a one-pole low-pass; the defaults
    // pass about 1280 to 6600 Hz.
    struct Case
    {
        uint8_t low_pass, high_pass;
        double hz;
    };
    const Case cases[] = {{127, 127, 100.0}, {127, 127, 3000.0}, {127, 127, 15000.0}, {40, 20, 500.0}, {0, 0, 150.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "lp " << (int) c.low_pass << " hp " << (int) c.high_pass << " at " << c.hz);
        FxHarness h(kEq);
        h.record[3] = 127;
        h.record[4] = c.low_pass;
        h.record[5] = c.high_pass;
        h.record[7] = 0;
        auto coefficient = [](double f) { return f < 0.14791666 ? 2.0 * std::numbers::pi * f : 0.9293878; };
        const double L = c.low_pass >= 127 ? 1.0 : c.low_pass / 128.0, H = c.high_pass >= 127 ? 1.0 : c.high_pass / 128.0;
        const double cH = coefficient(std::max(0.025 * H * H + 0.0016666667, 0.000020833333));
        const double cL = coefficient(std::max(0.13333334 * L * L + 0.004166667, 0.000020833333));
        const cd z1 = std::polar(1.0, -2.0 * std::numbers::pi * c.hz / SYNTH_SAMPLE_RATE);
        const cd a = cH / (1.0 - (1.0 - cH) * z1);
        const cd o = cL / (1.0 - (1.0 - cL) * z1);
        const double expected = db(std::abs((1.0 - a) * o));
        EXPECT_NEAR(measured_gain_db(h, c.hz, 0.25), expected, 0.5);
    }
}

TEST(FilterEffects, SimpleEqPeakRaisesItsBand)
{
    // Q 127 adds the band-pass: at the peak frequency the level rises, and a
    // higher peak gain (narrower band) raises it further.
    auto level = [](uint8_t gain) {
        FxHarness h(kEq);
        h.record[3] = 127;
        h.record[6] = 20; // gP = 0.8115781 (20/128)^2 + 0.010471976
        h.record[7] = 127;
        h.record[8] = gain;
        const double gP = 0.8115781 * (20.0 / 128) * (20.0 / 128) + 0.010471976;
        const double hz = std::asin(gP / 2.0) * SYNTH_SAMPLE_RATE / std::numbers::pi;
        return measured_gain_db(h, hz, 0.1);
    };
    const double flat = [] {
        FxHarness h(kEq);
        h.record[3] = 127;
        h.record[7] = 0;
        const double gP = 0.8115781 * (20.0 / 128) * (20.0 / 128) + 0.010471976;
        return measured_gain_db(h, std::asin(gP / 2.0) * SYNTH_SAMPLE_RATE / std::numbers::pi, 0.1);
    }();
    const double low = level(0), high = level(127);
    EXPECT_GT(low, flat + 1.0);
    EXPECT_GT(high, low + 6.0);
}

} // namespace
