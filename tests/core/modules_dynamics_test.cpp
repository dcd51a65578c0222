// Noise gate, compressor and dynamics booster: thresholds, hysteresis, hold,
// lookahead and static gain curves measured from rendered steady input. The
// compressor and the booster always soft-clip: their computed gain is read
// through the inverse of the clipper.
#include "base/dsp_math.h"
#include "dsp/fx/dynamics.h"
#include "modules_fx_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::FxHarness;
using norva::test::fx_unclip;

constexpr uint8_t kGate = 12, kCompressor = 13, kBooster = 14;

double db(double x) { return 20.0 * std::log10(x); }
double amp(double d) { return std::pow(10.0, d / 20.0); }

TEST(DecibelApproximations, TrackTheExactCurves)
{
    for (double x : {0.001, 0.01, 0.1, 0.5, 0.7071, 1.0, 3.0})
    {
        EXPECT_NEAR(synth_dsp_level_db((float) x), db(x), 0.05) << x;
    }
    EXPECT_NEAR(synth_dsp_level_db(0.0f), -60.0, 0.05);
    EXPECT_NEAR(synth_dsp_level_db(NAN), -60.0, 0.05);
    for (double g : {-59.0, -20.0, -6.0, 0.0, 6.0, 30.0})
    {
        EXPECT_NEAR(synth_dsp_gain_from_db((float) g) / amp(g), 1.0, 1e-3) << g;
    }
    EXPECT_EQ(synth_dsp_gain_from_db(-60.0f), 0.0f);
    EXPECT_EQ(synth_dsp_gain_from_db(NAN), 0.0f);
}

// ---------------------------------------------------------------------------
// Noise gate
// ---------------------------------------------------------------------------

// DC ramping in dB from lo up to hi and back at 60 dB/s. Returns the levels
// at which the gate's output crossed half the input, in order.
std::vector<double> gate_transitions(FxHarness& h, double lo, double hi)
{
    // 200 blocks at lo first, while the dry/wet mix fades in.
    const double per_sample = 60.0 / SYNTH_SAMPLE_RATE;
    const long lead = 200 * SYNTH_BLOCK_SIZE, half = (long) ((hi - lo) / per_sample);
    auto level = [=](long i) {
        i = i < lead ? 0 : i - lead;
        return i < half ? lo + per_sample * i : hi - per_sample * (i - half);
    };
    h.feed = [=](int block, float* main, float* aux) {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = (float) amp(level((long) block * SYNTH_BLOCK_SIZE + n));
            aux[n] = 0.0f;
        }
    };
    std::vector<float> y;
    EXPECT_TRUE(h.render((int) ((lead + 2 * half) / SYNTH_BLOCK_SIZE), &y));
    std::vector<double> out;
    bool passing = y[lead - 1] > 0.5 * amp(lo);
    if (passing)
        out.push_back(lo);
    for (size_t i = lead; i < y.size(); ++i)
    {
        const bool p = y[i] > 0.5 * amp(level((long) i));
        if (p != passing)
            out.push_back(level((long) i));
        passing = p;
    }
    return out;
}

FxHarness& fast_gate(FxHarness& h)
{
    h.record[5] = 0; // attack 0.1 ms
    h.record[6] = 0; // hold 1 ms
    h.record[7] = 0; // release 0.1 ms
    return h;
}

TEST(NoiseGate, OpensAtTheThresholdAndClosesBelowItByTheHysteresis)
{
    struct Case
    {
        uint8_t threshold, hysteresis;
    };
    for (Case k : {Case{64, 0}, Case{64, 64}, Case{32, 127}, Case{96, 64}})
    {
        SCOPED_TRACE(::testing::Message() << "threshold " << (int) k.threshold << " hysteresis " << (int) k.hysteresis);
        FxHarness h(kGate);
        fast_gate(h);
        h.record[4] = k.threshold;
        h.record[8] = k.hysteresis;
        const double t = -60.0 * std::pow(1.0 - synth_dsp_unipolar(k.threshold), 2);
        const double hy = 24.0 * std::pow(synth_dsp_unipolar(k.hysteresis), 2);
        const std::vector<double> edges = gate_transitions(h, t - hy - 6.0, t + 6.0);
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_NEAR(edges[0], t, 0.2);
        EXPECT_NEAR(edges[1], t - hy, 0.2);
    }
}

TEST(NoiseGate, InvertedGateClosesAboveThresholdPlusHysteresis)
{
    FxHarness h(kGate);
    fast_gate(h);
    h.record[8] = 64;  // 6 dB
    h.record[10] = 1;  // inverted
    const std::vector<double> edges = gate_transitions(h, -30.0, 0.0); // threshold -15 dB
    ASSERT_EQ(edges.size(), 3u);
    // Open (passing) from the start, closed at T + H on the rise, open at T on the fall.
    EXPECT_NEAR(edges[1], -9.0, 0.2);
    EXPECT_NEAR(edges[2], -15.0, 0.2);
}

TEST(NoiseGate, HoldKeepsTheGateOpenFromItsOpening)
{
    // After the dry/wet fade-in, a 100-sample burst above the threshold, then
    // a level far below it: the gate passes from the sample after opening
    // until hold samples after the opening.
    struct Case
    {
        uint8_t hold;
        long samples;
    };
    for (Case k : {Case{64, 2640}, Case{85, 4766}, Case{127, 48000}})
    {
        FxHarness h(kGate);
        fast_gate(h);
        h.record[6] = k.hold;
        h.feed = [](int block, float* main, float* aux) {
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                const long i = (long) block * SYNTH_BLOCK_SIZE + n;
                main[n] = i >= 14400 && i < 14500 ? 0.5f : 0.001f; // -6 dB among -60 dB
                aux[n] = 0.0f;
            }
        };
        std::vector<float> y;
        ASSERT_TRUE(h.render((int) (k.samples / SYNTH_BLOCK_SIZE) + 340, &y));
        long first = -1, last = -1;
        for (long i = 14400; i < (long) y.size(); ++i)
            if (std::fabs(y[i]) > 0.5f * (i < 14500 ? 0.5f : 0.001f))
                (first < 0 ? first : last) = i;
        ASSERT_GE(first, 14400);
        EXPECT_NEAR((double) (last - first + 1), (double) k.samples - 1.0, 3.0) << "hold " << (int) k.hold;
    }
}

TEST(NoiseGate, ClosedGateOutputsZeroAndAttenuation127IsTransparent)
{
    FxHarness closed(kGate), transparent(kGate);
    transparent.record[9] = 127;
    for (FxHarness* h : {&closed, &transparent})
    {
        // Threshold 0 dB: closes below full scale once the block smoother
        // has brought the threshold up from -60 dB; a fast release lets the
        // gain reach 0 (on its way, A gives -60 dB rather than 0).
        h->record[4] = 127;
        h->record[7] = 0;
        h->feed = norva::test::fx_sine_feed(0.5, 440.0, 0.0, 0.0);
    }
    // Once the dry/wet mix has settled (within a few float steps of 1).
    std::vector<float> a, b;
    ASSERT_TRUE(closed.render(300, &a));
    ASSERT_TRUE(transparent.render(300, &b));
    EXPECT_NEAR(norva::test::fx_peak(a, 250 * SYNTH_BLOCK_SIZE), 0.0, 2e-5);
    EXPECT_NEAR(norva::test::fx_peak(b, 250 * SYNTH_BLOCK_SIZE), 0.5, 1e-4);
}

// An impulse at sample 1000 on the bus; the sample where the output peaks.
long impulse_peak(FxHarness& h, float height)
{
    h.feed = [=](int block, float* main, float* aux) {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = (long) block * SYNTH_BLOCK_SIZE + n == 1000 ? height : 0.0f;
            aux[n] = 0.0f;
        }
    };
    std::vector<float> y;
    EXPECT_TRUE(h.render(40, &y));
    long at = 0;
    for (long i = 0; i < (long) y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[at]))
            at = i;
    return at;
}

TEST(Lookahead, DelaysTheSignalByOneSampleLessThanItsLength)
{
    struct Case
    {
        uint8_t type, byte, value;
        long delay;
    };
    const Case cases[] = {{kGate, 11, 0, 0},      {kGate, 11, 1, 71},        {kGate, 11, 2, 479},
                          {kGate, 11, 3, 0},      {kCompressor, 10, 1, 47},  {kCompressor, 10, 2, 479},
                          {kCompressor, 10, 7, 0}};
    for (const Case& k : cases)
    {
        FxHarness h(k.type);
        if (k.type == kGate)
            h.record[9] = 127; // no attenuation
        else
            h.record[5] = 0; // ratio 1
        h.record[k.byte] = k.value;
        EXPECT_EQ(impulse_peak(h, 0.5f), 1000 + k.delay) << "type " << (int) k.type << " value " << (int) k.value;
    }
}

// ---------------------------------------------------------------------------
// Compressor and booster
// ---------------------------------------------------------------------------

// Settled gain in dB that the effect applied to DC at level_db, read through
// the inverse clipper.
double settled_gain_db(FxHarness& h, double level_db, float other = 0.0f)
{
    const float x = (float) amp(level_db);
    h.feed = norva::test::fx_dc_feed(x, other);
    EXPECT_TRUE(h.render(400));
    return db(fx_unclip(h.main()[47]) / x);
}

TEST(Compressor, StaticCurveThresholdRatioKneeAndMakeup)
{
    struct Case
    {
        uint8_t threshold, ratio, knee, makeup;
        double level_db, gain_db;
    };
    // T = -60 (1 - t)^2: -15 dB at 64, -3.99 dB at 95 (the default).
    const Case cases[] = {
        {64, 0, 0, 0, -5.0, 0.0},       // ratio 1
        {64, 32, 0, 0, -5.0, -3.333},   // 1.5:1
        {64, 64, 0, 0, -5.0, -5.0},     // 2:1
        {64, 96, 0, 0, -5.0, -8.0},     // 5:1
        {64, 127, 0, 0, -5.0, -10.0},   // limiter
        {64, 127, 0, 127, -5.0, 5.0},   // makeup 60 a = 15 dB
        {64, 64, 0, 64, -5.0, -1.25},   // makeup 15 * 0.5 * 0.5
        {64, 127, 0, 0, -20.0, 0.0},    // below the threshold
        {64, 127, 127, 0, -15.0, -2.25}, // knee 18 dB at the threshold: W / 8
        {64, 127, 127, 0, -6.0, -9.0},  // at the knee's upper end
        {95, 64, 0, 0, -0.5, -1.744},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "threshold " << (int) k.threshold << " ratio " << (int) k.ratio << " knee "
                                          << (int) k.knee << " makeup " << (int) k.makeup << " level " << k.level_db);
        FxHarness h(kCompressor);
        h.record[4] = k.threshold;
        h.record[5] = k.ratio;
        h.record[8] = k.knee;
        h.record[9] = k.makeup;
        EXPECT_NEAR(settled_gain_db(h, k.level_db), k.gain_db, 0.1);
    }
}

TEST(Compressor, OutputIsSoftClippedAtUnityGain)
{
    FxHarness h(kCompressor);
    h.record[5] = 0;
    h.feed = norva::test::fx_dc_feed(0.5f, 0.0f);
    ASSERT_TRUE(h.render(100));
    EXPECT_NEAR(h.main()[47], 0.4658, 1e-4); // clip(0.5)
}

TEST(Compressor, AttackZeroReducesAtOnce)
{
    FxHarness h(kCompressor);
    h.record[4] = 64;
    h.record[5] = 127;
    h.record[6] = 0;
    h.feed = [](int block, float* main, float* aux) {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = block < 100 ? 0.01f : (float) amp(-5.0);
            aux[n] = 0.0f;
        }
    };
    ASSERT_TRUE(h.render(101));
    EXPECT_NEAR(db(fx_unclip(h.main()[0]) / amp(-5.0)), -10.0, 0.1);
}

TEST(Compressor, SidechainListensToTheOtherBus)
{
    for (uint8_t sidechain : {0, 1})
    {
        FxHarness h(kCompressor);
        h.record[3] = sidechain;
        h.record[4] = 64;
        h.record[5] = 127;
        // This bus at -20 dB, below the threshold; the other bus at -5 dB.
        EXPECT_NEAR(settled_gain_db(h, -20.0, (float) amp(-5.0)), sidechain ? -10.0 : 0.0, 0.1);
    }
}

TEST(Booster, StaticCurves)
{
    struct Case
    {
        uint8_t sensitivity, boost;
        double level_db, gain_db;
    };
    const Case cases[] = {
        {64, 64, -5.0, 0.0},     // b = 0: only the soft clip
        {0, 127, -5.0, 0.0},     // T = 0 dB: untouched below full scale
        {64, 127, -5.0, 5.0},    // limiter at -15 dB plus 15 dB makeup
        {64, 0, -5.0, -10.0},    // limiter, no makeup
        {64, 96, -5.0, -1.25},   // 2:1, makeup 3.75 dB
        {64, 127, -25.0, 15.0},  // below the threshold: makeup alone
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "sensitivity " << (int) k.sensitivity << " boost " << (int) k.boost
                                          << " level " << k.level_db);
        FxHarness h(kBooster);
        h.record[2] = k.sensitivity;
        h.record[3] = k.boost;
        EXPECT_NEAR(settled_gain_db(h, k.level_db), k.gain_db, 0.1);
    }
}

TEST(DynamicsEffects, SurviveHostileInput)
{
    for (uint8_t type : {kGate, kCompressor, kBooster})
    {
        norva::test::fx_hostile_sweep(type, norva::test::fx_sweep_blocks());
        for (uint8_t lookahead : {0, 2})
        {
            std::vector<uint8_t> bytes(19, 0);
            bytes[1] = 127;  // dry/wet
            bytes[2] = 1;    // sidechain
            bytes[9] = lookahead; // compressor
            bytes[10] = lookahead; // gate
            norva::test::fx_non_finite_both_buses(type, bytes, 1.001e4f); // the dry part fades out
        }
    }
}

} // namespace
