// Bitcrusher and dirty formant filter: the quantiser (full scale kept), the
// resolution and rate reduction on rendered input, and the formant filter's
// resonances at the formant step's frequencies.
#include "base/dsp_math.h"
#include "dsp/fx/lofi.h"
#include "modules_fx_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

using norva::test::FxHarness;

constexpr uint8_t kFormant = 4, kBitcrusher = 20;

TEST(Bitcrusher, QuantiserKeepsFullScaleAndTruncatesDownward)
{
    struct Case
    {
        float y;
        int t, u;
        float q, expected;
    };
    const float step16 = 1.0f / 32768.0f;
    const Case cases[] = {
        {1.0f, 16, 16, 0.0f, 1.0f},   // 2^32 would wrap to -1.0: saturated instead
        {1.0f, 8, 9, 0.5f, 1.0f},
        {1.0f, 1, 2, 0.0f, 1.0f},
        {1.5f, 4, 5, 0.25f, 1.0f},    // limited to 1 first
        {-1.0f, 16, 16, 0.0f, -1.0f},
        {-7.0f, 3, 4, 0.0f, -1.0f},
        {0.3f, 16, 16, 0.0f, std::floor(0.3f / step16) * step16},
        {-0.3f, 16, 16, 0.0f, std::floor(-0.3f / step16) * step16},
        {0.3f, 2, 3, 0.0f, 0.0f},     // top 2 bits: -1, -0.5, 0, 0.5
        {0.3f, 2, 3, 1.0f, 0.25f},    // top 3 bits
        {0.3f, 2, 3, 0.5f, 0.125f},
        {0.3f, 1, 2, 0.0f, 1.0f},     // sign
        {-0.3f, 1, 2, 0.0f, -1.0f},
        {0.0f, 1, 2, 0.0f, -0x1p-31f}, // 2^31 sits in the middle band: 0x7fffffff
    };
    for (const Case& k : cases)
    {
        EXPECT_FLOAT_EQ(synth_dsp_bitcrush(k.y, k.t, k.u, k.q), k.expected)
            << "y " << k.y << " t " << k.t << " u " << k.u << " q " << k.q;
    }
}

// The block quantiser (vectorised where it can be) gives the per-sample
// quantiser's bits at every pair of resolutions, on ordinary samples, the
// ends of the range, signed zeros, the steps next to them and a NaN.
TEST(Bitcrusher, BlockQuantiserMatchesSamples)
{
    std::vector<float> pool = {1.0f, -1.0f, 0.0f, -0.0f, 0.99999994f, -0.99999994f, 0x1p-30f, -0x1p-30f,
                               0x1p-126f, 0.5f, -0.5f, 0.25f + 0x1p-25f, std::nanf(""), 1.5f, -7.0f};
    uint32_t seed = 1;
    while (pool.size() < 48 * 6)
    {
        seed = seed * 1664525u + 1013904223u;
        pool.push_back((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    for (int t = 1; t <= 16; ++t)
        for (int u = t; u <= 16 && u <= t + 1; ++u)
            for (float q : {0.0f, 0.37f, 0.999f})
                for (size_t start = 0; start + 48 <= pool.size(); start += 48)
                {
                    // Blocks of in-range samples take the vector path; the
                    // first block (NaN, beyond +-1) the per-sample one.
                    float x[48];
                    for (int n = 0; n < 48; ++n)
                        x[n] = pool[start + n];
                    synth_dsp_bitcrush_block(x, t, u, q);
                    for (int n = 0; n < 48; ++n)
                    {
                        const float want = synth_dsp_bitcrush(pool[start + n], t, u, q);
                        ASSERT_EQ(std::memcmp(&x[n], &want, sizeof want), 0)
                            << "y " << pool[start + n] << " t " << t << " u " << u << " q " << q;
                    }
                }
    // The same with the awkward values in an otherwise in-range block.
    for (int t = 2; t <= 16; ++t)
    {
        float x[48], y[48];
        for (int n = 0; n < 48; ++n)
            x[n] = y[n] = pool[n % 12]; // the in-range awkward ones
        synth_dsp_bitcrush_block(x, t, t < 16 ? t + 1 : 16, 0.5f);
        for (int n = 0; n < 48; ++n)
        {
            const float want = synth_dsp_bitcrush(y[n], t, t < 16 ? t + 1 : 16, 0.5f);
            ASSERT_EQ(std::memcmp(&x[n], &want, sizeof want), 0) << "y " << y[n] << " t " << t;
        }
    }
}

// The block quantiser's float arithmetic against the per-sample one around
// every place where the two could part: a few floats either side of each
// code step of every resolution, tiny values of both signs (the per-sample
// form rounds the smallest negative ones up to the code of 0) and the
// exact neighbours of that rounding edge.
TEST(Bitcrusher, BlockQuantiserMatchesSamplesAtStepEdges)
{
    std::vector<float> edges;
    for (int t = 2; t <= 16; ++t)
        for (int k = 0; k <= (1 << t); k += t <= 10 ? 1 : 37)
        {
            const float step = (float) k * std::ldexp(1.0f, 1 - t) - 1.0f;
            float below = step, above = step;
            for (int i = 0; i < 3; ++i)
            {
                below = std::nextafter(below, -2.0f);
                above = std::nextafter(above, 2.0f);
                edges.insert(edges.end(), {below, above});
            }
            edges.push_back(step);
        }
    for (int e = 20; e <= 149; ++e)
        edges.insert(edges.end(), {std::ldexp(1.0f, -e), -std::ldexp(1.0f, -e), -1.5f * std::ldexp(1.0f, -e)});
    const float edge = -0x1p-54f;
    edges.insert(edges.end(), {edge, std::nextafter(edge, -1.0f), std::nextafter(edge, 0.0f), 0.0f, -0.0f});
    for (float& x : edges)
        x = std::fmin(std::fmax(x, -1.0f), 1.0f);
    while (edges.size() % 48 != 0)
        edges.push_back(0.5f);
    for (int t = 2; t <= 16; ++t)
        for (int u : {t, t < 16 ? t + 1 : 16})
            for (float q : {0.0f, 0.61f})
                for (size_t start = 0; start < edges.size(); start += 48)
                {
                    float x[48];
                    std::memcpy(x, edges.data() + start, sizeof x);
                    synth_dsp_bitcrush_block(x, t, u, q);
                    for (int n = 0; n < 48; ++n)
                    {
                        const float want = synth_dsp_bitcrush(edges[start + n], t, u, q);
                        ASSERT_EQ(std::memcmp(&x[n], &want, sizeof want), 0)
                            << "y " << edges[start + n] << " t " << t << " u " << u << " q " << q;
                    }
                }
}

TEST(Bitcrusher, FullScaleInputGivesFullScaleOutput)
{
    for (uint8_t depth : {0, 64, 127})
    {
        FxHarness h(kBitcrusher);
        h.record[2] = 127;
        h.record[3] = depth;
        h.feed = norva::test::fx_dc_feed(1.5f, 0.0f); // the faded input stays above 1
        ASSERT_TRUE(h.render(300));
        EXPECT_NEAR(h.main()[47], 1.0f, 2e-5) << (int) depth; // the dry/wet mix settles within 2e-5
    }
}

TEST(Bitcrusher, DepthAndReductionOnRenderedInput)
{
    // Depth 0: every wet sample is a multiple of 2^-15; depth 127: only +-1.
    for (uint8_t depth : {0, 127})
    {
        FxHarness h(kBitcrusher);
        h.record[2] = 127;
        h.record[3] = depth;
        std::set<float> values;
        h.feed = norva::test::fx_sine_feed(0.7, 330.0, 0.0, 0.0);
        std::vector<float> y;
        ASSERT_TRUE(h.render(400, &y));
        const auto* b = h.as<synth_dsp_fx_bitcrusher>();
        ASSERT_EQ(b->depth, depth == 0 ? 0.0f : 1.0f); // the block smoother lands on its ends
        for (size_t i = 300 * SYNTH_BLOCK_SIZE; i < y.size(); ++i)
        {
            // The wet sample, beside the dry residue of the settled mix.
            const float wet = y[i];
            if (depth == 127)
            {
                EXPECT_TRUE(std::fabs(std::fabs(wet) - 1.0f) < 5e-5f || std::fabs(wet) < 1e-6f) << i << " " << wet;
            }
            else
            {
                const double scaled = wet * 32768.0;
                EXPECT_NEAR(scaled, std::round(scaled), 1.0) << i;
                EXPECT_NEAR(wet, norva::test::fx_sine(0.7, 330.0, (long) i), 1.0 / 32768 + 1e-4) << i;
            }
        }
    }
    // Reduction 127 holds each sample for 48 samples: one value per block.
    FxHarness h(kBitcrusher);
    h.record[2] = 127;
    h.record[4] = 127;
    h.feed = norva::test::fx_sine_feed(0.7, 97.0, 0.0, 0.0);
    std::vector<float> y;
    ASSERT_TRUE(h.render(400, &y));
    std::vector<size_t> changes;
    for (size_t i = 300 * SYNTH_BLOCK_SIZE + 1; i < y.size(); ++i)
        if (std::fabs(y[i] - y[i - 1]) > 1e-3f)
            changes.push_back(i);
    ASSERT_GE(changes.size(), 90u);
    for (size_t k = 1; k < changes.size(); ++k)
        EXPECT_EQ(changes[k] - changes[k - 1], 48u) << changes[k];
}

TEST(FormantFilter, VowelsResonateAtTheirFormantFrequencies)
{
    // An impulse through each vowel at age 0 and 127: every formant of
    // amplitude 0.1 or more shows a spectral peak where its Q15 coefficient
    // F places it, fc = fs / pi * asin(F / 65536), within 1 %.
    for (uint8_t age : {0, 127})
        for (uint8_t vowel : {0, 32, 64, 96, 127})
        {
            SCOPED_TRACE(::testing::Message() << "vowel " << (int) vowel << " age " << (int) age);
            FxHarness h(kFormant);
            h.record[3] = 127;
            h.record[4] = vowel;
            h.record[5] = age;
            const long at = 200 * SYNTH_BLOCK_SIZE;
            h.feed = [=](int block, float* main, float* aux) {
                for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
                {
                    main[n] = (long) block * SYNTH_BLOCK_SIZE + n == at ? 0.5f : 0.0f;
                    aux[n] = 0.0f;
                }
            };
            // The impulse response sits in the middle of the window.
            const size_t size = 16384;
            std::vector<float> y;
            ASSERT_TRUE(h.render((int) ((at + size / 2) / SYNTH_BLOCK_SIZE) + 1, &y));
            const std::vector<double> spectrum = norva::test::magnitude_spectrum(y, at - size / 2, size);
            const double bin_hz = (double) SYNTH_SAMPLE_RATE / size;
            const auto* f = h.as<synth_dsp_fx_formant_filter>();
            for (int k = 0; k < 5; ++k)
            {
                if (f->formants[k] < 1638)
                    continue;
                const double fc = SYNTH_SAMPLE_RATE / M_PI * std::asin(f->formants[5 + k] / 65536.0);
                // Strongest bin within +-2 % of fc.
                const size_t lo = (size_t) (fc * 0.98 / bin_hz), hi = (size_t) (fc * 1.02 / bin_hz);
                size_t best = lo;
                for (size_t b = lo; b <= hi; ++b)
                    if (spectrum[b] > spectrum[best])
                        best = b;
                EXPECT_NEAR(best * bin_hz, fc, 0.01 * fc) << "formant " << k; // neighbours pull a little
                EXPECT_TRUE(best > lo && best < hi) << "formant " << k << " peak at the window's edge";
            }
        }
}

TEST(FormantFilter, InputBeyondFullScaleWrapsAround)
{
    // 1.5 and 1.5 - 65536/32767 (= -0.50003) are the same 16-bit sample.
    FxHarness a(kFormant), b(kFormant);
    a.feed = norva::test::fx_dc_feed(1.5f, 0.0f);
    b.feed = norva::test::fx_dc_feed(1.5f - 65536.0f / 32767.0f, 0.0f);
    for (FxHarness* h : {&a, &b})
    {
        h->record[2] = 127;
        h->record[3] = 127;
    }
    ASSERT_TRUE(a.render(300));
    ASSERT_TRUE(b.render(300));
    const auto* fa = a.as<synth_dsp_fx_formant_filter>();
    const auto* fb = b.as<synth_dsp_fx_formant_filter>();
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(fa->bandpass[k], fb->bandpass[k], 2) << k;
    }
}

TEST(LofiEffects, SurviveHostileInput)
{
    for (uint8_t type : {kBitcrusher, kFormant})
    {
        norva::test::fx_hostile_sweep(type, norva::test::fx_sweep_blocks());
        norva::test::fx_non_finite_both_buses(type, {0, 127, 127, 127, 127}, 1.001e4f);
    }
}

} // namespace
