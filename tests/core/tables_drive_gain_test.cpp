#include "base/drive_gain.h"

#include <gtest/gtest.h>

#include <limits>

TEST(DriveGain, TellingValuesOfBothCurves)
{
    const auto& t = synth_dsp_drive_gain_curves;
    EXPECT_EQ(t.input[0], 0.0f);
    EXPECT_FLOAT_EQ(t.input[1], 0.007934508f);
    EXPECT_FLOAT_EQ(t.input[39], 1.027049f);
    EXPECT_EQ(t.input[63], 24.0f);
    EXPECT_FLOAT_EQ(t.output[0], 3.139513f);
    EXPECT_FLOAT_EQ(t.output[19], 4.351734f);
    EXPECT_EQ(t.output[63], 1.0f);
    for (int i = 0; i < 63; ++i)
    {
        EXPECT_LT(t.input[i], t.input[i + 1]) << i; // A rises throughout
        EXPECT_LE(t.input[i] * t.output[i], t.input[i + 1] * t.output[i + 1]) << i; // so does A * B
    }
}

TEST(DriveGain, LookupInterpolatesAndClampsItsIndex)
{
    struct Case
    {
        float v, a, b;
    } cases[] = {
        {0.0f, 0.0f, 3.139513f},
        {-1.0f, 0.0f, 3.139513f},
        {0.5f, 0.3540938f, 2.989608f}, // 62 * 0.5 = entry 31.0
        {126.0f / 128.0f, 19.2476f, 1.0f}, // entry 61.03: stops short of entry 62
        {1.0f, 24.0f, 1.0f},
        {7.0f, 24.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 3.139513f},
    };
    for (const Case& c : cases)
    {
        float a = -1.0f, b = -1.0f;
        synth_dsp_drive_gain_lookup(c.v, &a, &b);
        EXPECT_NEAR(a, c.a, 0.02f) << c.v;
        EXPECT_NEAR(b, c.b, 1e-4f) << c.v;
    }
    float a, b;
    synth_dsp_drive_gain_lookup(0.5f / 62.0f + 31.0f / 62.0f, &a, &b); // halfway 31..32
    EXPECT_NEAR(a, 0.5f * (0.3540938f + 0.3977966f), 1e-5f);
}
