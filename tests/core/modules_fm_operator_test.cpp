// FM operator: carrier pitch, oversampled pitch, through-zero modulation, the
// expression gain, and the morph's band-limited shapes staying bounded when
// the phase runs backward.
#include "base/dsp_math.h"
#include "base/tables.h"
#include "dsp/fx/fm_operator.h"
#include "modules_fx_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::FxHarness;

constexpr uint8_t kFm = 29;

double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// An operator at pitch source 1 with index 0 and expression 1.
std::unique_ptr<FxHarness> plain_operator(float pitch, uint8_t waveform, uint8_t oversampling)
{
    auto h = std::make_unique<FxHarness>(kFm);
    h->pitches[SYNTH_PITCH_CONTROLLER] = pitch;
    h->expressions[1] = 1.0f;
    h->record[2] = 0; // index
    h->record[4] = waveform;
    h->record[11] = oversampling;
    return h;
}

TEST(FmOperator, CarrierPitchWithinACentAtEveryRate)
{
    for (float pitch : {33.0f, 69.0f, 100.5f})
        for (uint8_t waveform : {0, 32, 64, 96})
            for (uint8_t oversampling : {0, 1, 2})
            {
                SCOPED_TRACE(::testing::Message() << "pitch " << pitch << " waveform " << (int) waveform
                                                  << " oversampling " << (int) oversampling);
                auto h = plain_operator(pitch, waveform, oversampling);
                std::vector<float> y;
                ASSERT_TRUE(h->render(400, &y)); // the waveform glides in over the first 150 blocks
                const double expected = (double) synth_dsp_note_increment(pitch) * SYNTH_SAMPLE_RATE;
                const double measured = norva::test::measure_frequency_hz(y, 150 * SYNTH_BLOCK_SIZE);
                EXPECT_NEAR(cents(measured, expected), 0.0, 1.0) << measured << " Hz";
                if (pitch == 69.0f)
                {
                    EXPECT_NEAR(cents(measured, 440.0), 0.0, 1.0);
                }
            }
}

TEST(FmOperator, IndexZeroIsASoftClippedSineScaledByTheExpression)
{
    auto h = plain_operator(69.0f, 0, 0);
    h->expressions[1] = 0.5f;
    std::vector<float> y;
    ASSERT_TRUE(h->render(200, &y));
    EXPECT_NEAR(norva::test::fx_peak(y, 100 * SYNTH_BLOCK_SIZE), 0.5 * synth_dsp_soft_clip(1.0f), 1e-3);
}

TEST(FmOperator, ExpressionDestinationOverridesTheVoiceExpression)
{
    struct Case
    {
        uint8_t module;
        float value, expected;
    };
    // This operator's destination 0 in slot 5; another module's, or a value
    // of -9999 (no mapping), leaves element 1 of expressions (0.25).
    for (Case k : {Case{11, 0.8f, 0.8f}, Case{12, 0.8f, 0.25f}, Case{11, -9999.0f, 0.25f}})
    {
        auto h = plain_operator(69.0f, 0, 0);
        h->expressions[1] = 0.25f;
        h->slots.module[5] = k.module;
        h->slots.extra[5] = 0;
        h->slots.value[5] = k.value;
        std::vector<float> y;
        ASSERT_TRUE(h->render(200, &y));
        EXPECT_NEAR(norva::test::fx_peak(y, 100 * SYNTH_BLOCK_SIZE), k.expected * synth_dsp_soft_clip(1.0f), 1e-3)
            << (int) k.module << " " << k.value;
    }
}

TEST(FmOperator, NewOperatorGlidesDownAndFadesIn)
{
    auto h = plain_operator(69.0f, 64, 0);
    ASSERT_TRUE(h->render_block());
    EXPECT_LT(std::fabs(h->main()[0]), 0.01f); // output gain rising from 0
    const auto* op = h->as<synth_dsp_fx_fm_operator>();
    EXPECT_EQ(op->core.previous_increment, synth_dsp_note_increment(69.0f));
}

TEST(FmOperator, ThroughZeroReversesWhereOtherwiseThePhaseStalls)
{
    // Bus at -2 with index 1: t = f (1 - 2) = -f. Through zero the sine runs
    // backward at the carrier frequency; otherwise t stops at 0.001 (48 Hz).
    for (uint8_t through_zero : {0, 1})
    {
        auto h = plain_operator(69.0f, 0, 0);
        h->record[2] = 127; // index 1.0 at scale 0
        h->record[3] = 0;
        h->record[10] = through_zero;
        h->feed = norva::test::fx_dc_feed(-2.0f, 0.0f);
        std::vector<float> y;
        ASSERT_TRUE(h->render(1000, &y));
        const double f = norva::test::measure_frequency_hz(y, 200 * SYNTH_BLOCK_SIZE);
        EXPECT_NEAR(f, through_zero ? 440.0 : 48.0, through_zero ? 0.5 : 0.1) << (int) through_zero;
    }
}

TEST(FmOperator, BackwardShapesStayBandLimitedAndBounded)
{
    // Strong through-zero modulation by a sine swings t across zero every
    // cycle; every waveform stays within the soft clipper's range with no
    // spike from the wrap corrections.
    for (uint8_t waveform : {0, 32, 64, 96, 127})
    {
        auto h = plain_operator(60.0f, waveform, 0);
        h->record[2] = 127;
        h->record[3] = 8;
        h->feed = norva::test::fx_sine_feed(0.5, 50.0, 0.0, 0.0);
        std::vector<float> y;
        ASSERT_TRUE(h->render(400, &y));
        double max_step = 0.0;
        for (size_t n = 100 * SYNTH_BLOCK_SIZE + 1; n < y.size(); ++n)
            max_step = std::max(max_step, (double) std::fabs(y[n] - y[n - 1]));
        EXPECT_LE(norva::test::fx_peak(y, 0), 1.0) << (int) waveform;
        EXPECT_LT(max_step, 2.0) << (int) waveform;
    }
}

TEST(FmOperator, SurvivesHostileInput)
{
    norva::test::fx_hostile_sweep(kFm, norva::test::fx_sweep_blocks());
    for (uint8_t os : {0, 1, 2})
        norva::test::fx_non_finite_both_buses(kFm, {0, 127, 127, 64, 1, 64, 64, 127, 127, 1, os}, 1.001e4f);
}

} // namespace
