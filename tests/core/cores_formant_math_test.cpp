#include "base/dsp_math.h"
#include "engine/formant_step.h"
#include "base/tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

int16_t increment_of_pitch(int p)
{
    const uint16_t q = (uint16_t) (p + 1536);
    const int n = (q >> 7) & 0xFF;
    const int lo = synth_dsp_zarni_svf_cutoff_table[n], hi = synth_dsp_zarni_svf_cutoff_table[n + 1];
    return (int16_t) (lo + (((hi - lo) * (((uint32_t) q << 9) & 0xFFFF)) >> 16));
}

} // namespace

TEST(FormantStep, GridCornersAndMidpoints)
{
    int16_t out[10];
    synth_dsp_formant_step(out, 0.0f, 0.0f);
    const int pitches[5] = {9519, 10738, 12448, 12636, 12892};
    const int16_t amps[5] = {16384, 7318, 5813, 5813, 1638};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(out[k], amps[k]) << k;
        EXPECT_EQ(out[5 + k], increment_of_pitch(pitches[k])) << k;
    }

    // Halfway between A and E.
    synth_dsp_formant_step(out, 0.125f, 0.0f);
    const int half = 9519 + (((8620 - 9519) * ((4095 * 8) & 0xFFFF)) >> 16);
    EXPECT_NEAR(half, (9519 + 8620) / 2, 2);
    EXPECT_EQ(out[5], increment_of_pitch(half));

    // 1.0 reaches the last column and row without passing them.
    synth_dsp_formant_step(out, 1.0f, 1.0f);
    const int16_t* young_u = synth_dsp_formant_grid[4][4];
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(out[k], young_u[5 + k], 2) << k;
        EXPECT_NEAR(out[5 + k], increment_of_pitch(young_u[k]), 40) << k;
    }

    // Out-of-range controls clamp.
    int16_t clamped[10];
    synth_dsp_formant_step(clamped, 7.0f, NAN);
    synth_dsp_formant_step(out, 1.0f, 0.0f);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(clamped[k], out[k]);
}

TEST(FormantStep, GridTranscription)
{
    static_assert(sizeof synth_dsp_formant_grid / sizeof(int16_t) == 250);
    // Spot checks of each row; the first amplitude is 16384 everywhere.
    EXPECT_EQ(synth_dsp_formant_grid[1][3][1], 10156);
    EXPECT_EQ(synth_dsp_formant_grid[2][2][9], 259);
    EXPECT_EQ(synth_dsp_formant_grid[3][0][6], 10337);
    EXPECT_EQ(synth_dsp_formant_grid[4][1][1], 12187);
    for (auto& row : synth_dsp_formant_grid)
        for (auto& cell : row)
            EXPECT_EQ(cell[5], 16384);
}

TEST(DspMath, SoftClip)
{
    EXPECT_EQ(synth_dsp_soft_clip(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(synth_dsp_soft_clip(1.0f), 28.0f / 36.0f);
    EXPECT_FLOAT_EQ(synth_dsp_soft_clip(3.0f), 1.0f);
    EXPECT_EQ(synth_dsp_soft_clip(50.0f), 1.0f);
    EXPECT_EQ(synth_dsp_soft_clip(-50.0f), -1.0f);
    float prev = -1.0f;
    for (float x = -3.0f; x <= 3.0f; x += 0.01f)
    {
        const float y = synth_dsp_soft_clip(x);
        EXPECT_GE(y, prev - 1e-7f);
        EXPECT_FLOAT_EQ(y, -synth_dsp_soft_clip(-x));
        prev = y;
    }
}

TEST(DspMath, FastPow2)
{
    for (float p = -60.0f; p <= 60.0f; p += 0.137f)
        EXPECT_NEAR(synth_dsp_fast_pow2(p) / std::exp2(p), 1.0, 1e-4) << p;
    EXPECT_NEAR(synth_dsp_fast_pow2(0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(synth_dsp_fast_pow2(-1.0f), 0.5f, 1e-4f);
    // Limited to a finite, normal range.
    EXPECT_GT(synth_dsp_fast_pow2(-1000.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(synth_dsp_fast_pow2(1000.0f)));
    EXPECT_TRUE(std::isfinite(synth_dsp_fast_pow2(NAN)));
}
