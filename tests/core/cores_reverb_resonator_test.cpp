#include "base/random_table.h"
#include "engine/resonator_cores.h"
#include "engine/reverb_core.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Reverb
{
    std::vector<float> ring = std::vector<float>(synth_dsp_reverb_ring_size, 1.0f); // dirty until init
    synth_dsp_reverb_state_t st{};
    Reverb() { synth_dsp_reverb_init(&st, ring.data()); }

    // Runs an impulse followed by silence; returns the output.
    std::vector<float> impulse(int samples, float time, float diffusion, float damping)
    {
        std::vector<float> out;
        for (int b = 0; b * 48 < samples; ++b)
        {
            float buf[48] = {};
            if (b == 0)
                buf[0] = 1.0f;
            synth_dsp_reverb_core(&st, buf, buf, time, diffusion, damping);
            out.insert(out.end(), buf, buf + 48);
        }
        return out;
    }
};

double energy(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return e;
}

float a440 = 440.0f / 48000.0f;

} // namespace

TEST(ReverbCore, SilenceInSilenceOut)
{
    Reverb r;
    float buf[48] = {};
    for (int b = 0; b < 100; ++b)
    {
        synth_dsp_reverb_core(&r.st, buf, buf, 1.0f, 1.0f, 0.0f);
        for (float v : buf)
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(ReverbCore, ZeroDiffusionIsADelayThroughTheLoop)
{
    Reverb r;
    // Damping 0 leaves the low-pass open; without feedback and allpass
    // coefficients the impulse leaves after the diffuser and loop delays
    // (the smear shortens the first by 10 to 90 samples).
    const std::vector<float> out = r.impulse(48 * 200, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(energy(out, 0, 5900), 0.0);
    EXPECT_GT(energy(out, 5900, 6200), 0.5);
    EXPECT_EQ(energy(out, 6300, out.size()), 0.0);
}

TEST(ReverbCore, TimeSetsTheTail)
{
    Reverb shortr, longr;
    const std::vector<float> a = shortr.impulse(48000 * 3, 0.0f, 0.7f, 0.3f);
    const std::vector<float> b = longr.impulse(48000 * 3, 1.0f, 0.7f, 0.3f);
    // Without feedback the tail is gone once the allpass filters empty.
    EXPECT_LT(energy(a, 48000 * 2, a.size()), 1e-12);
    EXPECT_GT(energy(b, 48000 * 2, b.size()), 1e-6);
    EXPECT_GT(energy(b, 0, b.size()), energy(a, 0, a.size()));
}

TEST(ReverbCore, ControlsAreSmoothedPerBlock)
{
    Reverb r;
    float buf[48] = {};
    synth_dsp_reverb_core(&r.st, buf, buf, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(r.st.feedback, 0.95f * (1.0f - 0.9727385f), 1e-6f);
    EXPECT_NEAR(r.st.diffusion, 0.625f * (1.0f - 0.9727385f), 1e-6f);
    // Full damping heads for the darkest coefficient, not for a frozen 0.
    EXPECT_NEAR(r.st.damping, (1.0f / 128.0f) * (1.0f - 0.9727385f), 1e-7f);
    for (int b = 0; b < 1000; ++b)
        synth_dsp_reverb_core(&r.st, buf, buf, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(r.st.feedback, 0.95f, 1e-5f);
    EXPECT_NEAR(r.st.diffusion, 0.625f, 1e-5f);
    EXPECT_NEAR(r.st.damping, 1.0f / 128.0f, 1e-7f);
    // Out-of-range and NaN controls clamp.
    synth_dsp_reverb_core(&r.st, buf, buf, 5.0f, NAN, -3.0f);
    EXPECT_TRUE(std::isfinite(r.st.diffusion));
    EXPECT_LE(r.st.feedback, 0.95f);
}

// ---------------------------------------------------------------------------
// Modal resonator
// ---------------------------------------------------------------------------

TEST(ModalResonator, ModeCountsWeightsAndClamps)
{
    synth_dsp_modal_mode_t m[24];
    const int counts[] = {24, 16, 12, 8, 4, 4};
    for (uint32_t q = 0; q < 6; ++q)
        EXPECT_EQ(synth_dsp_modal_modes(m, q, 0.01f, 0.5f, 0.5f, 0.5f, 0.3f), counts[q]);

    // Position 0 or 1: every weight 1; 0.5: 1, 0, 1, 0, ...
    for (float pos : {0.0f, 1.0f, 0.5f})
    {
        // Structure 0.27 reads the harmonic (zero-stiffness) part of the table.
        synth_dsp_modal_modes(m, 0, 0.001f, 0.27f, 0.5f, 0.5f, pos);
        for (int j = 0; j < 24; ++j)
        {
            const float w = pos == 0.5f ? (j % 2 ? 0.0f : 1.0f) : 1.0f;
            EXPECT_NEAR(m[j].amplitude, (1.0f - 2.0f * m[j].frequency) * w, 1e-4f) << pos << " mode " << j;
            EXPECT_NEAR(m[j].frequency, 0.001f * (j + 1), 1e-7f);
        }
    }
    // High partials clamp at 0.49 with amplitude 0.02.
    synth_dsp_modal_modes(m, 0, 0.2f, 0.27f, 0.5f, 0.5f, 0.0f);
    EXPECT_EQ(m[5].frequency, 0.49f);
    EXPECT_NEAR(m[5].amplitude, 0.02f, 1e-6f);
    // Damping 0 gives Q = 500 * 10^4 for the first mode.
    synth_dsp_modal_modes(m, 0, 0.01f, 0.27f, 0.5f, 0.0f, 0.0f);
    EXPECT_NEAR(m[0].quality, 1.0f + 0.01f * 5e6f, 50.0f);
}

TEST(ModalResonator, BurstLastsOnePeriodAndModesBeyondCountStayUntouched)
{
    synth_dsp_modal_resonator_state_t st{};
    float in[48] = {}, work[48], out[48];
    synth_dsp_modal_resonator_core(&st, in, work, out, 4, a440, 0.3f, 0.5f, 0.5f, 0.3f, 1.0f);
    EXPECT_EQ(st.burst_samples_left, 61u); // 109 samples: 48, 48, 13
    synth_dsp_modal_resonator_core(&st, in, work, out, 4, a440, 0.3f, 0.5f, 0.5f, 0.3f, 0.0f);
    EXPECT_EQ(st.burst_samples_left, 13u);
    synth_dsp_modal_resonator_core(&st, in, work, out, 4, a440, 0.3f, 0.5f, 0.5f, 0.3f, 0.0f);
    EXPECT_EQ(st.burst_samples_left, 0u);
    // Quality 4 runs four modes: groups 1..5 keep their zero states.
    for (int g = 1; g < 6; ++g)
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(st.modes[g][0][l], 0.0f);
    EXPECT_NE(st.modes[0][0][0], 0.0f);
}

TEST(ModalResonator, RingsAtItsModesAndDecays)
{
    synth_dsp_modal_resonator_state_t st{};
    float in[48] = {}, work[48], out[48];
    std::vector<float> y;
    for (int b = 0; b < 200; ++b)
    {
        synth_dsp_modal_resonator_core(&st, in, work, out, 0, a440, 0.27f, 0.5f, 0.5f, 0.0f, b == 0 ? 1.0f : 0.0f);
        y.insert(y.end(), out, out + 48);
    }
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
    // The strongest period is the note's (109.09 samples).
    const size_t from = 48 * 20, len = 4800;
    int best = 0;
    double best_c = -1e30;
    for (int lag = 60; lag < 160; ++lag)
    {
        double c = 0;
        for (size_t i = from; i < from + len; ++i)
            c += (double) y[i] * y[i + lag];
        if (c > best_c)
        {
            best_c = c;
            best = lag;
        }
    }
    EXPECT_NEAR(best, 109, 1);
    EXPECT_LT(energy(y, 48 * 190, 48 * 200), energy(y, 48 * 20, 48 * 30));

    // From a zero state with no strike and silence: zeros.
    synth_dsp_modal_resonator_state_t quiet{};
    synth_dsp_modal_resonator_core(&quiet, in, work, out, 0, a440, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

// ---------------------------------------------------------------------------
// String resonator
// ---------------------------------------------------------------------------

namespace {

struct String
{
    std::vector<float> ring = std::vector<float>(synth_dsp_string_ring_size, 1.0f);
    std::vector<float> line = std::vector<float>(synth_dsp_string_line_size, 1.0f);
    synth_dsp_string_resonator_state_t st{};
    String()
    {
        // The burst's noise and the jitter from one random sequence.
        synth_random_generator_set_state(0x5eed1234abcdull);
        synth_random_table_init();
        synth_dsp_string_resonator_reset(&st, ring.data(), line.data());
    }

    std::vector<float> pluck(int blocks, float a, float structure, float brightness, float sustain)
    {
        std::vector<float> y;
        float in[48] = {}, work[48], out[48];
        for (int b = 0; b < blocks; ++b)
        {
            synth_dsp_string_resonator_core(&st, in, work, out, a, structure, brightness, sustain, 0.3f,
                b == 0 ? 1.0f : 0.0f);
            y.insert(y.end(), out, out + 48);
        }
        return y;
    }
};

int strongest_period(const std::vector<float>& y, size_t from, size_t len, int lo, int hi)
{
    int best = lo;
    double best_c = -1e30;
    for (int lag = lo; lag < hi; ++lag)
    {
        double c = 0;
        for (size_t i = from; i < from + len; ++i)
            c += (double) y[i] * y[i + lag];
        if (c > best_c)
        {
            best_c = c;
            best = lag;
        }
    }
    return best;
}

} // namespace

TEST(StringResonator, PlaysInTune)
{
    String s;
    const std::vector<float> y = s.pluck(100, a440, 0.0f, 0.5f, 0.9f);
    EXPECT_NEAR(strongest_period(y, 48 * 20, 2400, 60, 160), 109, 1);
    EXPECT_EQ(s.st.burst_samples_left, 0u);
    EXPECT_GT(energy(y, 48 * 20, 48 * 30), 1e-4);

    // Below about 47 Hz the string steps at a reduced rate and still plays
    // its note (30 Hz: 1600 samples).
    String low;
    const std::vector<float> z = low.pluck(300, 30.0f / 48000.0f, 0.0f, 0.5f, 0.95f);
    EXPECT_NEAR(strongest_period(z, 48 * 100, 4800, 1400, 1800), 1600, 16);
    for (float v : z)
        ASSERT_TRUE(std::isfinite(v));
}

// The loop's length counts its filters' delay down to the lowest notes,
// where the DC blocker leads most and the string steps at a reduced rate:
// around the longest loop at the full rate, below it and above it, plain and
// stiff, the fundamental lies within a cent of the note (two where the
// stiffest string's length jitters).
TEST(StringResonator, LowNotesRingAtTheirPitch)
{
    struct Case
    {
        float hz, structure, brightness, sustain;
        double cents;
    };
    const Case cases[] = {
        {30.0f, 0.0f, 1.0f, 0.5f, 1.0},  {46.0f, 0.0f, 1.0f, 0.5f, 1.0}, {48.0f, 0.0f, 1.0f, 0.95f, 1.0},
        {50.0f, 0.0f, 0.2f, 0.2f, 1.0},  {46.0f, 0.5f, 0.5f, 0.5f, 1.0}, {48.0f, 0.5f, 1.0f, 1.0f, 1.0},
        {46.0f, 1.0f, 0.2f, 0.99f, 2.0}, {50.0f, 1.0f, 1.0f, 0.5f, 2.0},
    };
    for (const Case& c : cases)
    {
        String s;
        const std::vector<float> y = s.pluck(1000, c.hz / 48000.0f, c.structure, c.brightness, c.sustain);
        const double hz = norva::test::spectral_peak_hz(y, 4800, 38400, c.hz, 60.0);
        EXPECT_NEAR(norva::test::cents_between(hz, c.hz), 0.0, c.cents)
            << c.hz << " Hz, structure " << c.structure << ", brightness " << c.brightness << ", sustain "
            << c.sustain;
    }
}

TEST(StringResonator, DispersionAndJitterStayFinite)
{
    for (float structure : {0.02f, 0.5f, 0.9f, 1.0f})
    {
        String s;
        const std::vector<float> y = s.pluck(200, a440, structure, 1.0f, 1.0f);
        for (float v : y)
            ASSERT_TRUE(std::isfinite(v)) << structure;
        EXPECT_GT(energy(y, 48 * 50, 48 * 60), 0.0) << structure;
    }
}

TEST(StringResonator, LoopInputIsClampedSoARunawayLoopSaturates)
{
    String s;
    float in[48], work[48], out[48];
    for (float& v : in)
        v = 1e6f;
    double peak = 0;
    for (int b = 0; b < 200; ++b)
    {
        synth_dsp_string_resonator_core(&s.st, in, work, out, a440, 0.5f, 1.0f, 1.0f, 0.5f, 0.0f);
        for (float v : out)
        {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::fmax(peak, std::fabs(v));
        }
    }
    EXPECT_LT(peak, 200.0);
}

TEST(StringResonator, ZeroStateStaysSilent)
{
    String s;
    float in[48] = {}, work[48], out[48];
    for (int b = 0; b < 10; ++b)
    {
        synth_dsp_string_resonator_core(&s.st, in, work, out, a440, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
        for (float v : out)
            ASSERT_EQ(v, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Strikes
// ---------------------------------------------------------------------------

// One strike's energy over its first 200 ms, a fresh core each time, the
// random table going on from strike to strike. A burst of noise alone gave
// the modes a share of chance: the same strike differed by some 10 dB.
template <class Strike>
std::vector<double> strike_levels(int strikes, Strike&& strike)
{
    synth_random_generator_set_state(0x5eed5eedull);
    synth_random_table_init();
    std::vector<double> levels;
    for (int k = 0; k < strikes; ++k)
    {
        const std::vector<float> y = strike();
        levels.push_back(10.0 * std::log10(energy(y, 0, y.size())));
    }
    return levels;
}

double spread(const std::vector<double>& v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

TEST(ResonatorStrikes, TheSameStrikeRingsAtTheSameLevel)
{
    for (const float hz : {110.0f, 261.6f, 880.0f})
    {
        SCOPED_TRACE(hz);
        const float a = hz / 48000.0f;
        const std::vector<double> modal = strike_levels(40, [a] {
            synth_dsp_modal_resonator_state_t st{};
            float in[48] = {}, work[48], out[48];
            std::vector<float> y;
            for (int b = 0; b < 200; ++b)
            {
                synth_dsp_modal_resonator_core(&st, in, work, out, 0, a, 0.24f, 0.79f, 0.24f, 0.16f,
                                               b == 0 ? 0.8f : 0.0f);
                y.insert(y.end(), out, out + 48);
            }
            return y;
        });
        EXPECT_LT(spread(modal), 2.5) << "modal";
        const std::vector<double> string = strike_levels(40, [a] {
            std::vector<float> ring(synth_dsp_string_ring_size), line(synth_dsp_string_line_size);
            synth_dsp_string_resonator_state_t st{};
            synth_dsp_string_resonator_reset(&st, ring.data(), line.data());
            float in[48] = {}, work[48], out[48];
            std::vector<float> y;
            for (int b = 0; b < 200; ++b)
            {
                synth_dsp_string_resonator_core(&st, in, work, out, a, 0.08f, 0.94f, 0.6f, 0.24f,
                                                b == 0 ? 0.8f : 0.0f);
                y.insert(y.end(), out, out + 48);
            }
            return y;
        });
        EXPECT_LT(spread(string), 2.5) << "string";
        std::printf("[strikes] %.0f Hz: modal %.2f dB, string %.2f dB\n", hz, spread(modal), spread(string));
    }
}
