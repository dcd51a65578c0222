#include "engine/oversampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

double sum(const float* h, int start, int step)
{
    double s = 0;
    for (int k = start; k < 48; k += step)
        s += h[k];
    return s;
}

// Amplitude of frequency f (Hz) in x sampled at rate fs (whole cycles).
double amplitude(const std::vector<float>& x, double f, double fs)
{
    double re = 0, im = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        re += x[n] * std::cos(2 * M_PI * f * n / fs);
        im += x[n] * std::sin(2 * M_PI * f * n / fs);
    }
    return 2.0 * std::hypot(re, im) / x.size();
}

struct Chain
{
    synth_dsp_upsampler_2x_t up2{};
    synth_dsp_upsampler_4x_t up4{};
    synth_dsp_decimator_t down2{};
    synth_dsp_decimator_t down4{};

    // Runs `blocks` blocks of input through up-sampler and decimator; returns
    // the high-rate signal and the round trip.
    void run(int factor, const std::vector<float>& in, std::vector<float>& high, std::vector<float>& out)
    {
        high.assign(in.size() * factor, 0.0f);
        out.assign(in.size(), 0.0f);
        for (size_t b = 0; b + 48 <= in.size(); b += 48)
        {
            if (factor == 2)
            {
                synth_dsp_upsample_2x(&up2, &in[b], &high[2 * b]);
                synth_dsp_decimate_2x(&down2, &high[2 * b], &out[b]);
            }
            else
            {
                synth_dsp_upsample_4x(&up4, &in[b], &high[4 * b]);
                synth_dsp_decimate_4x(&down4, &high[4 * b], &out[b]);
            }
        }
    }
};

} // namespace

TEST(Oversampling, PrototypePhasesSumToOne)
{
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(sum(synth_dsp_upsample_4x_taps, j, 4), 1.0, 1e-4) << j;
    for (int j = 0; j < 2; ++j)
        EXPECT_NEAR(sum(synth_dsp_upsample_2x_taps, j, 2), 1.0, 1e-6) << j;
    EXPECT_NEAR(sum(synth_dsp_decimate_4x_taps, 0, 1), 1.0, 1e-6);
    EXPECT_NEAR(sum(synth_dsp_decimate_2x_taps, 0, 1), 1.00105, 1e-5);
    for (int k = 0; k < 48; ++k)
    {
        EXPECT_EQ(synth_dsp_upsample_4x_taps[k], synth_dsp_upsample_4x_taps[47 - k]);
        EXPECT_NEAR(synth_dsp_decimate_4x_taps[k], synth_dsp_upsample_4x_taps[k] / 4.0f, 1e-9f);
    }
}

TEST(Oversampling, ImpulseGivesThePrototype)
{
    float in[48] = {1.0f};
    float out4[192], out2[96];
    synth_dsp_upsampler_4x_t s4{};
    synth_dsp_upsample_4x(&s4, in, out4);
    for (int k = 0; k < 48; ++k)
        EXPECT_EQ(out4[k], synth_dsp_upsample_4x_taps[k]) << k;
    synth_dsp_upsampler_2x_t s2{};
    synth_dsp_upsample_2x(&s2, in, out2);
    for (int k = 0; k < 48; ++k)
        EXPECT_EQ(out2[k], synth_dsp_upsample_2x_taps[k]) << k;

    // An impulse at the end of a block continues into the next one.
    float late[48] = {};
    late[47] = 1.0f;
    synth_dsp_upsampler_4x_t t4{};
    synth_dsp_upsample_4x(&t4, late, out4);
    EXPECT_EQ(out4[188], synth_dsp_upsample_4x_taps[0]);
    float zero[48] = {};
    synth_dsp_upsample_4x(&t4, zero, out4);
    for (int k = 0; k < 44; ++k)
        EXPECT_EQ(out4[k], synth_dsp_upsample_4x_taps[k + 4]) << k;
}

TEST(Oversampling, ConstantSettlesAtOne)
{
    std::vector<float> in(48 * 4, 1.0f), high, out;
    Chain c;
    c.run(4, in, high, out);
    for (size_t k = 4 * 12; k < high.size(); ++k)
        EXPECT_NEAR(high[k], 1.0f, 1e-4f) << k;
    c.run(2, in, high, out);
    for (size_t k = 2 * 24; k < high.size(); ++k)
        EXPECT_NEAR(high[k], 1.0f, 1e-6f) << k;
}

TEST(Oversampling, RoundTripKeepsDcAndThePassband)
{
    const int n = 48 * 200;
    for (int factor : {2, 4})
    {
        // DC comes back at unit gain (the 2x decimator's taps sum to 1.00105).
        Chain c;
        std::vector<float> in(n, 0.5f), high, out;
        c.run(factor, in, high, out);
        EXPECT_NEAR(out.back() / 0.5f, 1.0f, factor == 2 ? 1.2e-3f : 1e-4f) << factor;

        // Sines within 0.1 dB up to the filters' passband edge: 9 kHz at 2x,
        // 6.5 kHz at 4x. The filters roll off above that (4x up-sampler 0.93
        // at 9.6 kHz, 2x 0.85 at 12 kHz) and reject from 24 kHz.
        const double edge = factor == 2 ? 9000.0 : 6500.0;
        for (double f : {100.0, 1000.0, 5000.0, edge})
        {
            Chain s;
            std::vector<float> sine(n);
            for (int k = 0; k < n; ++k)
                sine[k] = (float) std::sin(2 * M_PI * f * k / 48000.0);
            s.run(factor, sine, high, out);
            const std::vector<float> tail(out.begin() + 48 * 40, out.end());
            const double db = 20 * std::log10(amplitude(tail, f, 48000.0));
            EXPECT_NEAR(db, 0.0, 0.1) << factor << "x at " << f << " Hz";

            // No image of the sine at the high rate.
            const std::vector<float> high_tail(high.begin() + factor * 48 * 40, high.end());
            EXPECT_LT(amplitude(high_tail, 48000.0 - f, 48000.0 * factor), 2e-3) << factor << "x image of " << f;
        }
    }
}

TEST(Oversampling, UpSamplerResponseMatchesItsDescription)
{
    const int n = 48 * 200;
    struct Case
    {
        int factor;
        double f, expected, tolerance;
    } cases[] = {{4, 9600.0, 0.93, 0.01}, {2, 9600.0, 0.98, 0.01}, {2, 12000.0, 0.85, 0.01}};
    for (const auto& c : cases)
    {
        Chain ch;
        std::vector<float> sine(n), high, out;
        for (int k = 0; k < n; ++k)
            sine[k] = (float) std::sin(2 * M_PI * c.f * k / 48000.0);
        ch.run(c.factor, sine, high, out);
        const std::vector<float> tail(high.begin() + c.factor * 48 * 40, high.end());
        EXPECT_NEAR(amplitude(tail, c.f, 48000.0 * c.factor), c.expected, c.tolerance) << c.factor << "x " << c.f;
    }
}

TEST(Oversampling, DecimatorMatchesDirectConvolution)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> high(4 * 48 * 3);
    for (auto& v : high)
        v = dist(rng);
    synth_dsp_decimator_t st{};
    std::vector<float> out(48 * 3);
    for (int b = 0; b < 3; ++b)
        synth_dsp_decimate_4x(&st, &high[4 * 48 * b], &out[48 * b]);
    for (int n = 0; n < 48 * 3; ++n)
    {
        double y = 0;
        const int newest = 4 * n + 3;
        for (int k = 0; k < 48; ++k)
            if (newest - k >= 0)
                y += synth_dsp_decimate_4x_taps[k] * high[newest - k];
        ASSERT_NEAR(out[n], y, 1e-5) << n;
    }
}

TEST(Oversampling, TwoTimesDecimatorMatchesThePerSampleFilterBitForBit)
{
    // The block decimator runs its 48 sums side by side; each must still add
    // h[k] times the k-th newest sample for k from 0 up, and leave the ring
    // as 96 single writes do, from any write cell.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    for (uint32_t start : { 0u, 1u, 23u, 46u, 47u, 95u })
    {
        synth_dsp_decimator_t fast{};
        fast.position = start;
        for (float& x : fast.history)
            x = u(rng);
        for (int c = 0; c < 48; ++c)
            fast.history[48 + c] = fast.history[c];
        synth_dsp_decimator_t slow = fast;
        uint32_t pos = slow.position % 48u;
        for (int block = 0; block < 50; ++block)
        {
            float in[96], out[48], expected[48];
            for (float& x : in)
                x = u(rng);
            synth_dsp_decimate_2x(&fast, in, out);
            for (int n = 0; n < 48; ++n)
            {
                for (int r = 0; r < 2; ++r)
                {
                    slow.history[pos] = slow.history[pos + 48] = in[2 * n + r];
                    pos = pos == 0 ? 47 : pos - 1;
                }
                float acc = 0.0f;
                for (int k = 0; k < 48; ++k)
                    acc += synth_dsp_decimate_2x_taps[k] * slow.history[pos + 1 + k];
                expected[n] = acc;
            }
            ASSERT_EQ(0, std::memcmp(out, expected, sizeof out)) << "start " << start << " block " << block;
            ASSERT_EQ(0, std::memcmp(fast.history, slow.history, sizeof fast.history));
            ASSERT_EQ(fast.position, pos);
        }
    }
}
