// Cross-fade and cross-modulation effects: the curves, the cross-fader
// levels, and each combination's factor against its stated polynomial in the
// combination control, measured from rendered steady input.
#include "base/drive_gain.h"
#include "base/dsp_math.h"
#include "dsp/fx/crossmod.h"
#include "modules_fx_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::FxHarness;
using norva::test::fx_unclip;

constexpr uint8_t kCrossfader = 15, kCrossfaderDrive = 16, kCrossfolder = 21, kRingmod = 22, kXormod = 23,
                  kCmpmod = 24;
constexpr uint8_t kSaturating[] = {kCrossfaderDrive, kCrossfolder, kRingmod, kXormod, kCmpmod};

int fold_at(int position)
{
    return synth_dsp_fold_table[position + 2048];
}

TEST(CrossfadeCurves, ConstantPowerAndStatedEntries)
{
    const auto& c = synth_dsp_crossfade_curves;
    for (int i = 0; i < 257; ++i)
    {
        EXPECT_NEAR(c.other[i] * c.other[i] + c.self[i] * c.self[i], 0.5, 1e-6) << i;
    }
    for (int i : {0, 4})
    {
        EXPECT_EQ(c.other[i], 0.0f);
        EXPECT_FLOAT_EQ(c.self[i], 0.70710677f);
    }
    for (int i : {253, 256})
    {
        EXPECT_FLOAT_EQ(c.other[i], 0.70710677f);
        EXPECT_NEAR(c.self[i], 0.0f, 1e-7);
    }
    EXPECT_FLOAT_EQ(c.other[128], 0.49840835f);
    EXPECT_FLOAT_EQ(c.self[128], 0.50158662f);
}

TEST(FoldCurve, PassesThroughEveryStatedPoint)
{
    EXPECT_EQ(fold_at(-2048), -28435);
    EXPECT_EQ(fold_at(2048), 28431);
    EXPECT_EQ(fold_at(0), 156);
    EXPECT_EQ(fold_at(-16), 19490);
    EXPECT_EQ(fold_at(16), -19492);
    // Zeros and sign changes: exactly the eleven listed crossings, each a zero.
    std::vector<int> crossings;
    for (int p = -2047; p <= 2048; ++p)
        if (fold_at(p) == 0 || (long) fold_at(p - 1) * fold_at(p) < 0)
            crossings.push_back(p);
    EXPECT_EQ(crossings, (std::vector<int>{-302, -215, -122, -77, -32, 1, 34, 83, 135, 254, 376}));
    int lo = 0, hi = 0;
    for (int p = -64; p <= 64; ++p)
    {
        lo = std::min(lo, fold_at(p));
        hi = std::max(hi, fold_at(p));
    }
    EXPECT_NEAR(lo, -20000, 600);
    EXPECT_NEAR(hi, 20000, 600);
    for (int p = 450; p <= 2048; ++p)
    {
        ASSERT_EQ(fold_at(p), 28431) << p;
        ASSERT_EQ(fold_at(-p), -28435) << p;
    }
}

TEST(FoldCurve, ReadsHeldAtTheEndsAndNeverIndexesOutside)
{
    EXPECT_FLOAT_EQ(synth_dsp_fold(1e9f), 28431.0f / 32767.0f);
    EXPECT_FLOAT_EQ(synth_dsp_fold(2048.0f), 28431.0f / 32767.0f);
    EXPECT_FLOAT_EQ(synth_dsp_fold(-2048.0f), -28435.0f / 32767.0f);
    EXPECT_FLOAT_EQ(synth_dsp_fold(-INFINITY), -28435.0f / 32767.0f);
    EXPECT_FLOAT_EQ(synth_dsp_fold(NAN), 156.0f / 32767.0f);
    EXPECT_FLOAT_EQ(synth_dsp_fold(2047.5f), 28431.0f / 32767.0f);
    EXPECT_NEAR(synth_dsp_fold(-16.0f), 19490.0f / 32767.0f, 1e-6);
}

// Main = this bus, fed with DC this_value; aux with DC other_value. Returns
// the settled value of this bus and checks the other bus is untouched.
float settled(FxHarness& h, float this_value, float other_value)
{
    h.feed = norva::test::fx_dc_feed(this_value, other_value);
    EXPECT_TRUE(h.render(300));
    EXPECT_EQ(h.aux()[47], other_value);
    return h.main()[47];
}

TEST(Crossfader, LevelsAtTheEndsAndTheMiddle)
{
    struct Case
    {
        uint8_t mix;
        double self_gain, other_gain, tolerance;
    };
    // The per-sample smoothers settle within about 350 float steps of their
    // targets (below that, one step rounds back): 1e-4 absolute.
    const Case cases[] = {{0, 0.70710677, 0.0, 1e-4}, {64, 0.5, 0.5, 0.005}, {127, 0.0, 0.70710677, 1e-4}};
    for (uint8_t type : {kCrossfader, kCrossfaderDrive})
        for (const Case& k : cases)
        {
            SCOPED_TRACE(::testing::Message() << "type " << (int) type << " mix " << (int) k.mix);
            // The drive version at gain 127: inputs of 1 give shaped values of 1.
            auto make = [&] {
                auto h = std::make_unique<FxHarness>(type);
                h->record[type == kCrossfader ? 2 : 5] = k.mix;
                if (type == kCrossfaderDrive)
                    h->record[2] = h->record[3] = 127;
                return h;
            };
            auto a = make(), b = make();
            EXPECT_NEAR(settled(*a, 1.0f, 0.0f), k.self_gain, k.tolerance);
            EXPECT_NEAR(settled(*b, 0.0f, 1.0f), k.other_gain, k.tolerance);
        }
}

// Shaped value of a steady input x through the saturation stage at gain byte g.
double shaped(double x, uint8_t g)
{
    float a, b;
    synth_dsp_drive_gain_lookup(synth_dsp_unipolar(g), &a, &b);
    return b * synth_dsp_soft_clip((float) (a * x));
}

// Combination control byte 5 of a saturating effect set to `control`,
// gains at 64, dry/wet 127; the settled output for steady this/other inputs.
struct Measured
{
    double out, a, b;
};

Measured measure(uint8_t type, uint8_t control, float this_value, float other_value, uint8_t analog = 0)
{
    FxHarness h(type);
    h.record[2] = 127; // dry/wet
    h.record[3] = h.record[4] = 64;
    h.record[5] = control;
    h.record[6] = analog;
    return {settled(h, this_value, other_value), shaped(this_value, 64), shaped(other_value, 64)};
}

TEST(CrossModulation, FactorsFollowTheirPolynomialTargets)
{
    struct Case
    {
        uint8_t type, control, analog;
        double expected; // factor (ring), blend (XOR)
        double tolerance;
    };
    const Case cases[] = {
        // Digital ring: 8c + 1, c = (3x - 2) x.
        {kRingmod, 0, 0, 1.0, 1e-3}, {kRingmod, 43, 0, -1.6667, 2e-3}, {kRingmod, 64, 0, -1.0, 1e-3},
        {kRingmod, 127, 0, 9.0, 5e-3},
        // Analog ring: 24c + 4, c = (2x - 1) x.
        {kRingmod, 0, 1, 4.0, 2e-3}, {kRingmod, 32, 1, 1.0, 2e-3}, {kRingmod, 127, 1, 28.0, 0.02},
        // XOR blend: (4x - 3) x.
        {kXormod, 0, 0, 0.0, 1e-3}, {kXormod, 64, 0, -0.5, 1e-3}, {kXormod, 96, 0, 0.0, 1e-3},
        {kXormod, 127, 0, 1.0, 1e-3},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << (int) k.type << " control " << (int) k.control << " analog "
                                          << (int) k.analog);
        if (k.type == kRingmod && k.analog == 0)
        {
            const Measured m = measure(k.type, k.control, 0.3f, 0.2f);
            const double l = m.out / (1.0 - std::fabs(m.out));
            EXPECT_NEAR(l / (4.0 * m.a * m.b), k.expected, k.tolerance);
        }
        else if (k.type == kRingmod)
        {
            const Measured m = measure(k.type, k.control, 0.5f, 0.3f, 1);
            const double d = synth_dsp_fx_ringmod::diode((float) (m.b + 2 * m.a))
                             + synth_dsp_fx_ringmod::diode((float) (m.b - 2 * m.a));
            ASSERT_GT(d, 0.05);
            EXPECT_NEAR(fx_unclip(m.out) / d, k.expected, k.tolerance);
        }
        else
        {
            const Measured m = measure(k.type, k.control, 0.7f, 0.3f);
            const double l = 0.7 * (m.a + m.b);
            const double q = (double) ((int) (m.a * 32767) ^ (int) (m.b * 32767)) / 32767.0;
            ASSERT_GT(std::fabs(q - l), 0.1);
            EXPECT_NEAR((m.out - l) / (q - l), k.expected, k.tolerance);
        }
    }
}

TEST(CrossModulation, ComparisonOperatorEnds)
{
    // At operator 0 the smaller input, at 127 0.005 K2 + 0.995 K3; the
    // candidates with |A| > |B| and A > 0.05: K2 = -|A|, K3 = |A|.
    for (float other : {0.2f, -0.6f})
    {
        const Measured lo = measure(kCmpmod, 0, 0.5f, other);
        EXPECT_NEAR(lo.out, std::min(lo.a, lo.b), 2e-4);
        const Measured hi = measure(kCmpmod, 127, 0.5f, other);
        const double k2 = std::fabs(hi.a) < std::fabs(hi.b) ? std::fabs(hi.b) : -std::fabs(hi.a);
        const double k3 = std::fabs(hi.a) > 0.05 ? std::fabs(hi.a) : std::fabs(hi.b);
        EXPECT_NEAR(hi.out, 0.005 * k2 + 0.995 * k3, 2e-4);
    }
}

TEST(CrossModulation, FolderReadsItsCurve)
{
    // The curve less its value at rest, so that silence in gives silence out.
    for (uint8_t fold : {0, 64, 127})
    {
        const Measured m = measure(kCrossfolder, fold, 0.4f, -0.1f);
        const double c = synth_dsp_unipolar(fold) * synth_dsp_unipolar(fold);
        const double p = (892.3747 * c + 17.847494) * (m.a + m.b + m.a * m.b / 4.0);
        EXPECT_NEAR(m.out, synth_dsp_fold((float) p) - synth_dsp_fold(0.0f), 2e-3) << (int) fold << " position " << p;
    }
}

TEST(CrossModulation, RingWithOneBusSilent)
{
    for (uint8_t analog : {0, 1})
    {
        EXPECT_NEAR(measure(kRingmod, 100, 0.5f, 0.0f, analog).out, 0.0f, 5e-5) << (int) analog;
    }
    EXPECT_NEAR(measure(kRingmod, 100, 0.0f, 0.9f, 0).out, 0.0f, 5e-5);
    const Measured m = measure(kRingmod, 127, 0.0f, 0.9f, 1);
    EXPECT_NEAR(m.out, synth_dsp_soft_clip(28.0f * 2.0f * synth_dsp_fx_ringmod::diode((float) m.b)), 2e-3);
}

TEST(CrossModulation, OversamplingByteAboveTwoRunsAtTheBaseRate)
{
    for (uint8_t type : kSaturating)
    {
        const int os_byte = type == kRingmod ? 7 : 6;
        FxHarness a(type), b(type);
        b.record[os_byte] = 3;
        std::vector<float> ya, yb;
        ASSERT_TRUE(a.render(20, &ya));
        ASSERT_TRUE(b.render(20, &yb));
        EXPECT_EQ(ya, yb) << (int) type;
    }
}

TEST(CrossModulation, OversampledPathsKeepTheSteadyResult)
{
    for (uint8_t type : kSaturating)
        for (uint8_t os : {1, 2})
        {
            const int os_byte = type == kRingmod ? 7 : 6;
            FxHarness base(type), high(type);
            high.record[os_byte] = os;
            const float a = settled(base, 0.4f, 0.3f), b = settled(high, 0.4f, 0.3f);
            EXPECT_NEAR(b, a, 0.01 * std::max(std::fabs(a), 0.1f)) << "type " << (int) type << " os " << (int) os;
        }
}

TEST(CrossModulation, SurviveHostileInput)
{
    for (uint8_t type : {kCrossfader, kCrossfaderDrive, kCrossfolder, kRingmod, kXormod, kCmpmod})
    {
        norva::test::fx_hostile_sweep(type, norva::test::fx_sweep_blocks());
        for (uint8_t os : {0, 1, 2})
            norva::test::fx_non_finite_both_buses(type, {0, 127, 127, 127, 127, os, os}, 1.001e4f);
    }
}

} // namespace
