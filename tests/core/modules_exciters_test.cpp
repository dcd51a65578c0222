// The noise exciters and their data: the strike's three modes and their
// boundaries, its hits, impulse timing and silent particles; the wind's
// reading speed, window, jumps and diffuser against a reference model; the
// bow's sign flips against pressure; the filter table's given values, the
// hits' shape and the wind table's brightening.
#include "dsp/osc/exciter_data.h"
#include "dsp/osc/exciters.h"
#include "base/random_table.h"
#include "support/fnv_hash.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kBow = 1, kWind = 2, kStrike = 3;

std::vector<float> render(OscHarness& h, int blocks)
{
    std::vector<float> y;
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

// Hit k of the bank.
const int8_t* hit(int k)
{
    return synth_dsp_strike_sample_bank + synth_dsp_strike_sample_offsets[k];
}

size_t hit_length(int k)
{
    return (size_t) (synth_dsp_strike_sample_offsets[k + 1] - synth_dsp_strike_sample_offsets[k]);
}

// Rising zero crossings per sample: a brightness measure of noise.
double crossing_rate(const int8_t* x, size_t n)
{
    size_t crossings = 0;
    for (size_t i = 1; i < n; ++i)
        crossings += x[i - 1] < 0 && x[i] >= 0;
    return (double) crossings / (double) n;
}

double rms(const int8_t* x, size_t n)
{
    double e = 0.0;
    for (size_t i = 0; i < n; ++i)
        e += (double) x[i] * x[i];
    return std::sqrt(e / (double) n);
}

// ---------------------------------------------------------------------------
// Data
// ---------------------------------------------------------------------------

TEST(ExciterData, FilterTablePassesItsGivenValues)
{
    const auto& t = synth_dsp_exciter_filter_table;
    struct Anchor
    {
        int index;
        float amplitude;
    };
    for (Anchor a : {Anchor{0, 630.0f}, Anchor{64, 133.15f}, Anchor{128, 28.150f}, Anchor{192, 5.9888f},
                     Anchor{256, 1.4674f}})
    {
        EXPECT_FLOAT_EQ(t.amplitude[a.index], a.amplitude) << a.index;
    }
    // Smooth and nearly exponential between them: every step falls by 1.9 to
    // 2.5 percent, and the step ratio changes only slowly.
    for (int i = 1; i <= 256; ++i)
    {
        const double ratio = t.amplitude[i] / t.amplitude[i - 1];
        EXPECT_GT(ratio, 0.975) << i;
        EXPECT_LT(ratio, 0.981) << i;
        if (i >= 2)
        {
            EXPECT_NEAR(ratio, t.amplitude[i - 1] / t.amplitude[i - 2], 2e-4) << i;
        }
    }
    EXPECT_NEAR(t.g[0], 0.0020944f, 1e-7f);
    EXPECT_NEAR(t.g[256], 1.7420f, 1e-3f);
    EXPECT_NEAR(t.h[0], 0.99582f, 1e-5f);
    EXPECT_NEAR(t.h[256], 0.13300f, 1e-4f);
    for (int i : {1, 100, 200})
    {
        const double f = std::pow(2.0, 5.0 + 0.035036 * i);
        EXPECT_NEAR(t.g[i], std::tan(3.14159265358979 * f / 48000.0), 1e-6 * (1.0 + t.g[i])) << i;
        EXPECT_NEAR(t.h[i], 1.0 / ((1.0 + t.g[i]) * (1.0 + t.g[i])), 1e-6) << i;
    }
}

TEST(ExciterData, StrikeHitsAreShortPercussiveHitsFromHardToSoft)
{
    const uint64_t offsets[10] = {0, 8193, 9730, 14851, 30724, 40965, 46598, 50951, 55560, 62729};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(synth_dsp_strike_sample_offsets[k], offsets[k]);
    std::array<double, 9> brightness{};
    for (int k = 0; k < 9; ++k)
    {
        SCOPED_TRACE(k);
        const int8_t* x = hit(k);
        const size_t n = hit_length(k);
        size_t peak_at = 0;
        for (size_t i = 0; i < n; ++i)
            if (std::abs(x[i]) > std::abs(x[peak_at]))
                peak_at = i;
        EXPECT_GE(std::abs(x[peak_at]), 110); // most of the 8-bit range
        // A fast attack: within 5 ms for the hard hits, 30 ms for the soft.
        EXPECT_LT(peak_at, k < 5 ? 240u : 1440u);
        for (size_t i = n - 8; i < n; ++i)
            EXPECT_LE(std::abs(x[i]), 1) << "ends near zero";
        // Decays: the last quarter is much quieter than the first.
        EXPECT_LT(rms(x + 3 * n / 4, n / 4), 0.2 * rms(x, n / 4));
        brightness[(size_t) k] = crossing_rate(x, n / 2);
    }
    // Every hard hit is brighter than every soft one.
    for (int hard = 0; hard < 3; ++hard)
        for (int soft = 6; soft < 9; ++soft)
            EXPECT_GT(brightness[(size_t) hard], 1.5 * brightness[(size_t) soft]) << hard << " vs " << soft;
}

TEST(ExciterData, WindTableBrightensAtAConstantLevel)
{
    const int8_t* t = synth_dsp_wind_noise_table;
    constexpr size_t kPart = 4096;
    double previous = 0.0;
    for (size_t start = 0; start + kPart <= SYNTH_WIND_NOISE_BYTES; start += 4 * kPart)
    {
        const double rate = crossing_rate(t + start, kPart);
        EXPECT_GT(rate, previous) << start;
        previous = rate;
        EXPECT_NEAR(rms(t + start, kPart), 32.0, 4.0) << start;
    }
    EXPECT_GT(crossing_rate(t + SYNTH_WIND_NOISE_BYTES - kPart, kPart), 8.0 * crossing_rate(t, kPart));
}

// ---------------------------------------------------------------------------
// Strike
// ---------------------------------------------------------------------------

enum class Mode
{
    samples,
    impulse,
    particles
};

TEST(Strike, MalletChoosesTheMode)
{
    struct Case
    {
        uint8_t mallet;
        Mode mode;
    };
    const Case cases[] = {{0, Mode::samples},    {42, Mode::samples},   {43, Mode::impulse},
                          {84, Mode::impulse},   {85, Mode::particles}, {127, Mode::particles}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.mallet);
        OscHarness h(kStrike);
        h.record[synth_dsp_osc_strike::MALLET_BYTE] = c.mallet;
        h.retrigger = 1;
        ASSERT_TRUE(h.render_block());
        const auto* s = h.as<synth_dsp_osc_strike>();
        // Each mode leaves its own trace in the state after one trigger.
        EXPECT_EQ(s->position != synth_dsp_osc_strike::RESTING, c.mode == Mode::samples);
        EXPECT_EQ(s->countdown != 0, c.mode == Mode::impulse);
        EXPECT_EQ(s->envelope != 0.0f, c.mode == Mode::particles);
        EXPECT_TRUE(h.object()->handles_amplitude());
    }
}

TEST(Strike, SamplesModePlaysTheMalletsPairAndRestsUntilTheNextTrigger)
{
    struct Case
    {
        uint8_t mallet;
        int first;
        float weight; // of the second hit
    };
    // Timbre 64 reads the hits at their own rate.
    for (Case c : {Case{0, 7, 1.0f}, Case{42, 0, 0.125f}, Case{21, 4, 0.0625f}})
    {
        SCOPED_TRACE((int) c.mallet);
        OscHarness h(kStrike);
        h.record[synth_dsp_osc_strike::MALLET_BYTE] = c.mallet;
        h.before_block = [&h](int block) { h.retrigger = block == 0 || block == 400; };
        const std::vector<float> y = render(h, 800);
        const size_t la = hit_length(c.first), lb = hit_length(c.first + 1);
        const size_t end = std::max(la, lb) - 1;
        ASSERT_LT(end, 400u * SYNTH_BLOCK_SIZE);
        for (size_t n = 0; n < 400u * SYNTH_BLOCK_SIZE; ++n)
        {
            const float a = n + 1 < la ? hit(c.first)[n] : 0.0f;
            const float b = n + 1 < lb ? hit(c.first + 1)[n] : 0.0f;
            // Level 1: the gain jumps to 1.2 x 2.5 at the trigger.
            const float expected = (a + (b - a) * c.weight) / 128.0f * 3.0f;
            ASSERT_NEAR(y[n], expected, 1e-5f) << n;
            // The retrigger restarts from the first byte: the same again.
            ASSERT_EQ(y[n + 400 * SYNTH_BLOCK_SIZE], y[n]) << n;
        }
        EXPECT_EQ(y[end], 0.0f);
    }
}

// A strike just built rests as one long idle: without a trigger it plays
// nothing in any mode, however long its level stands; its first trigger
// plays the hit from the start.
TEST(Strike, ANewStrikeRestsUntilItsFirstTrigger)
{
    for (uint8_t mallet : { (uint8_t) 0, (uint8_t) 21, (uint8_t) 42, (uint8_t) 64, (uint8_t) 127 })
    {
        SCOPED_TRACE((int) mallet);
        OscHarness h(kStrike);
        h.record[synth_dsp_osc_strike::MALLET_BYTE] = mallet;
        h.before_block = [&h](int block) { h.retrigger = block == 100; };
        const std::vector<float> y = render(h, 200);
        for (size_t n = 0; n < 100u * SYNTH_BLOCK_SIZE; ++n)
            ASSERT_EQ(y[n], 0.0f) << n;
        float after = 0.0f;
        for (size_t n = 100u * SYNTH_BLOCK_SIZE; n < y.size(); ++n)
            after = std::max(after, std::fabs(y[n]));
        if (mallet < 64)
        {
            EXPECT_GT(after, 0.01f) << "the first trigger plays";
        }
    }
}

// A trigger while a hit still plays: the old hit fades out under the new one
// at its own gain instead of stopping dead (a jump of up to its full height),
// and once the fade is over the new hit plays exactly as on a silent strike.
TEST(Strike, ATriggerDuringAHitFadesTheOldOneOut)
{
    // Timbre 0 reads hit 8 slowly: it lasts over a second.
    for (int again : {5, 23, 61})
    {
        SCOPED_TRACE(again);
        OscHarness twice(kStrike), once(kStrike);
        for (OscHarness* h : {&twice, &once})
        {
            h->record[synth_dsp_osc_strike::MALLET_BYTE] = 0;
            h->record[synth_dsp_osc_strike::TIMBRE_BYTE] = 0;
        }
        twice.before_block = [&twice, again](int block) {
            twice.retrigger = block == 0 || block == again;
            twice.level = block < again ? 1.0f : 0.5f; // the second softer: the fade keeps the first's gain
        };
        once.before_block = [&once, again](int block) {
            once.retrigger = block == again;
            once.level = 0.5f;
        };
        const std::vector<float> y = render(twice, again + 20);
        const std::vector<float> fresh = render(once, again + 20);
        const size_t at = (size_t) again * SYNTH_BLOCK_SIZE;
        ASSERT_GT(std::fabs(y[at - 1]), 1e-3f) << "the first hit still plays";
        // No step at the trigger beyond what the two hits make around it.
        float jump = 0.0f, around = 0.0f;
        for (size_t n = at - SYNTH_BLOCK_SIZE + 1; n < at + 8 * SYNTH_BLOCK_SIZE; ++n)
        {
            const float step = std::fabs(y[n] - y[n - 1]);
            if (n >= at && n < at + 2)
                jump = std::max(jump, step);
            else
                around = std::max(around, step);
        }
        EXPECT_LE(jump, 1.5f * around);
        // The fade lasts 240 samples; after it, the new hit alone.
        for (size_t n = at + synth_dsp_osc_strike::TAIL; n < y.size(); ++n)
            ASSERT_EQ(y[n], fresh[n]) << n;
    }
}

// A trigger that also changes the mallet or the timbre (velocity mapped to
// them, say): the old hit fades on as it was playing, under the new one, not
// read through the new mallet's pair or speed at its position (the tail jumped
// to three or six times the old hit's level). With the same mallet the render
// is pinned bit for bit.
TEST(Strike, ANewMalletFadesTheOldHitAsItWasPlaying)
{
    struct Case
    {
        uint8_t from, to, timbre_from, timbre_to;
        uint64_t pinned; // the render's hash with the same mallet, else 0
    };
    const Case cases[] = {
        {0, 40, 64, 64, 0}, {0, 20, 64, 64, 0}, {40, 0, 64, 64, 0},  {20, 0, 64, 64, 0}, {0, 42, 0, 0, 0},
        {10, 30, 100, 100, 0}, {0, 0, 64, 110, 0}, {0, 0, 64, 64, 0xff59d630d0c5310eull},
        {20, 20, 64, 64, 0xd2479f7f2927193aull},
    };
    constexpr int kAgain = 5;
    constexpr int kBlocks = kAgain + 20;
    const size_t at = (size_t) kAgain * SYNTH_BLOCK_SIZE;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mallet " << (int) c.from << " -> " << (int) c.to << ", timbre "
                                          << (int) c.timbre_from << " -> " << (int) c.timbre_to);
        // The retriggered strike; the old hit alone; the new hit alone.
        OscHarness twice(kStrike), old_alone(kStrike), new_alone(kStrike);
        const auto play = [&](OscHarness& h, bool first, bool again) {
            h.before_block = [&h, &c, first, again](int block) {
                h.retrigger = (first && block == 0) || (again && block == kAgain);
                // A fresh strike plays its hit untriggered: silent until the new hit alone starts.
                h.level = !first && block < kAgain ? 0.0f : 1.0f;
                const bool before = block < kAgain || !again;
                h.record[synth_dsp_osc_strike::MALLET_BYTE] = before ? c.from : c.to;
                h.record[synth_dsp_osc_strike::TIMBRE_BYTE] = before ? c.timbre_from : c.timbre_to;
            };
            return render(h, kBlocks);
        };
        const std::vector<float> y = play(twice, true, true);
        const std::vector<float> old_hit = play(old_alone, true, false);
        const std::vector<float> new_hit = play(new_alone, false, true);
        ASSERT_GT(std::fabs(y[at - 1]), 1e-3f) << "the first hit still plays";
        // Under the new hit, the old one goes on where it stood, fading.
        float most = 0.0f;
        for (size_t n = 0; n < synth_dsp_osc_strike::TAIL; ++n)
        {
            const float fade = (float) (synth_dsp_osc_strike::TAIL - n) / (float) synth_dsp_osc_strike::TAIL;
            most = std::max(most, std::fabs(y[at + n] - new_hit[at + n] - old_hit[at + n] * fade));
        }
        EXPECT_LT(most, 1e-4f);
        // No step at the trigger beyond 8 times the steps of the hits around it.
        float jump = 0.0f, around = 0.0f;
        for (size_t n = at - SYNTH_BLOCK_SIZE + 1; n < at + 8 * SYNTH_BLOCK_SIZE; ++n)
        {
            const float step = std::fabs(y[n] - y[n - 1]);
            float& most_here = n >= at && n < at + 2 ? jump : around;
            most_here = std::max(most_here, step);
        }
        EXPECT_LT(jump, 8.0f * around);
        if (c.pinned != 0)
        {
            EXPECT_EQ(norva::test::fnv_of_samples(y.data(), y.size(), norva::test::kFnvBasis), c.pinned);
        }
    }
}

TEST(Strike, ImpulseFollowsTheTriggerByTheMalletsCountdown)
{
    // At timbre 127 the low-pass is wide open, so the filtered impulse peaks
    // where it was placed: countdown - 1 samples after the trigger sample.
    for (uint8_t mallet : {43, 64, 84})
    {
        OscHarness h(kStrike);
        h.record[synth_dsp_osc_strike::TIMBRE_BYTE] = 127;
        h.record[synth_dsp_osc_strike::MALLET_BYTE] = mallet;
        h.before_block = [&h](int block) { h.retrigger = block == 0; };
        const std::vector<float> y = render(h, 100);
        const double v = 3.0 * mallet / 128.0 - 0.99;
        const size_t expected = (size_t) (v * v * 4096.0) + 63;
        size_t peak_at = 10;
        for (size_t i = 10; i < y.size(); ++i)
            if (std::fabs(y[i]) > std::fabs(y[peak_at]))
                peak_at = i;
        EXPECT_NEAR((double) peak_at, (double) expected, 1.0) << (int) mallet;
        // The pre-click lies between -0.25 and 0.15 of the impulse.
        EXPECT_LT(std::fabs(y[0]), 0.5 * std::fabs(y[peak_at]));
    }
}

TEST(Strike, TriggerByteAbove25LeavesOnlyTheRetrigger)
{
    struct Case
    {
        uint8_t trigger_byte;
        uint8_t retrigger;
        bool fires;
    };
    for (Case c : {Case{3, 0, true}, Case{25, 0, true}, Case{26, 0, false}, Case{255, 0, false}, Case{26, 1, true}})
    {
        OscHarness h(kStrike);
        h.record[synth_dsp_osc_strike::MALLET_BYTE] = 64; // impulse
        h.record[synth_dsp_osc_strike::TRIGGER_BYTE] = c.trigger_byte;
        std::memset(h.triggers, 1, sizeof h.triggers);
        h.retrigger = c.retrigger;
        ASSERT_TRUE(h.render_block());
        EXPECT_EQ(h.as<synth_dsp_osc_strike>()->countdown != 0, c.fires) << (int) c.trigger_byte;
    }
}

TEST(Strike, ParticlesAreSilentWhileTheLevelIsZero)
{
    struct Case
    {
        uint8_t mallet;
        bool dies_away; // the envelope falls by 0.51 (85), 0.80 (100), 0.9998 (127) per bounce
    };
    for (Case c : {Case{85, true}, Case{100, true}, Case{127, false}})
    {
        SCOPED_TRACE((int) c.mallet);
        OscHarness h(kStrike);
        h.record[synth_dsp_osc_strike::MALLET_BYTE] = c.mallet;
        h.level = 0.0f;
        h.before_block = [&h](int block) {
            h.retrigger = block % 7 == 0;
            h.triggers[1] = block % 5 == 0;
        };
        for (float v : render(h, 300))
            ASSERT_EQ(v, 0.0f);

        // With breath one trigger sets off bounces.
        h.level = 1.0f;
        h.before_block = [&h](int block) {
            h.retrigger = block == 300;
            h.triggers[1] = 0;
        };
        const std::vector<float> y = render(h, 3000);
        const size_t half_second = SYNTH_SAMPLE_RATE / 2;
        float early = 0.0f, late = 0.0f;
        for (size_t i = 0; i < half_second; ++i)
        {
            early = std::max(early, std::fabs(y[i]));
            late = std::max(late, std::fabs(y[y.size() - 1 - i]));
        }
        EXPECT_GT(early, 0.05f);
        if (c.dies_away)
        {
            EXPECT_LT(late, 0.01f * early);
        }
        else
        {
            EXPECT_GT(late, 0.2f * early);
        }
    }
}

// ---------------------------------------------------------------------------
// Wind
// ---------------------------------------------------------------------------

// The wind as a plain model: table reading, jumps where `jump_at` says, the
// level's smoother and four all-pass delays of 125, 179, 268 and 443 samples.
std::vector<double> wind_model(uint32_t speed, size_t start, uint32_t jump, size_t jump_at, size_t samples)
{
    const int8_t* t = synth_dsp_wind_noise_table + start;
    const size_t delays[4] = {125, 179, 268, 443};
    std::vector<double> v[4];
    std::vector<double> y;
    uint32_t pos = 0;
    double gain = 0.0;
    for (size_t n = 0; n < samples; ++n)
    {
        const uint32_t i = pos >> 17;
        double x = (t[i] + (t[i + 1] - t[i]) * (double) (pos & 0x1FFFF) / 131072.0) / 127.0;
        pos += speed;
        if (n == jump_at)
            pos = jump;
        gain = (gain - 1.0) * 0.994258225 + 1.0;
        x *= gain;
        for (int k = 0; k < 4; ++k)
        {
            const double delayed = n >= delays[k] ? v[k][n - delays[k]] : 0.0;
            v[k].push_back(x + 0.625 * delayed);
            x = delayed - 0.625 * v[k][n];
        }
        y.push_back(x);
    }
    return y;
}

TEST(Wind, ReadsItsWindowAtItsSpeedThroughTheDiffuser)
{
    struct Case
    {
        uint8_t timbre, color, flow;
        uint32_t speed;  // 15.17 fixed point: 2 bytes, 1/32 byte, 1/4 byte per sample
        size_t start;    // 64 bytes per color step, 8192 at 127
        uint32_t jump;
    };
    const Case cases[] = {
        {127, 0, 64, 262144, 0, 16383u << 17},
        {0, 127, 0, 4096, 8192, 0},
        {64, 64, 127, 32768, 4096, 32767u << 17},
    };
    constexpr int kBlocks = 40;
    constexpr size_t kJumpAt = 5 * SYNTH_BLOCK_SIZE + 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.timbre);
        OscHarness h(kWind);
        h.record[synth_dsp_osc_wind::TIMBRE_BYTE] = c.timbre;
        h.record[synth_dsp_osc_wind::COLOR_BYTE] = c.color;
        h.record[synth_dsp_osc_wind::FLOW_BYTE] = c.flow;
        // One random value per sample: never a jump, but once.
        h.before_block = [](int block) {
            uint32_t values[synth_random_table_size];
            std::fill(std::begin(values), std::end(values), 0xFFFFFFFFu);
            if (block == (int) (kJumpAt / SYNTH_BLOCK_SIZE))
                values[kJumpAt % SYNTH_BLOCK_SIZE] = 0x28F5C27u; // the largest value that jumps
            synth_random_table_preload(values, 0);
        };
        const std::vector<float> y = render(h, kBlocks);
        const std::vector<double> expected = wind_model(c.speed, c.start, c.jump, kJumpAt, y.size());
        for (size_t n = 0; n < y.size(); ++n)
            ASSERT_NEAR(y[n], expected[n], 2e-5) << n;
    }
    synth_random_table_init();
}

// ---------------------------------------------------------------------------
// Bow
// ---------------------------------------------------------------------------

TEST(Bow, SignFlipsAreRareAndGrowWithPressure)
{
    // The sign flips with probability T / 2 per sample, T = p^4 / 8 + 0.0001:
    // about 2.4 flips a second at pressure 0, 188 at 64 and 702 at 89. With
    // the wide-open filter the output's sign is the sign value's.
    struct Case
    {
        uint8_t pressure;
        double flips_per_second, tolerance;
    };
    constexpr int kSeconds = 6;
    for (Case c : {Case{0, 2.4, 0.8}, Case{64, 187.5, 0.12}, Case{89, 701.0, 0.08}})
    {
        OscHarness h(kBow);
        h.record[synth_dsp_osc_bow::TIMBRE_BYTE] = 127;
        h.record[synth_dsp_osc_bow::PRESSURE_BYTE] = c.pressure;
        h.before_block = [&h](int block) { h.retrigger = block == 0; };
        const std::vector<float> y = render(h, kSeconds * 1000);
        size_t flips = 0;
        for (size_t i = 1; i < y.size(); ++i)
            flips += (y[i] < 0.0f) != (y[i - 1] < 0.0f);
        const double rate = (double) flips / kSeconds;
        EXPECT_NEAR(rate, c.flips_per_second, c.tolerance * c.flips_per_second + 3.0) << (int) c.pressure;
        EXPECT_FALSE(h.object()->handles_amplitude());
    }
}

TEST(Bow, PressureEndsGiveTheSignAloneOrNoiseAlone)
{
    // Pressure 0: only the +-0.5 sign (0 before the first retrigger), away
    // from its rare flips.
    OscHarness quiet(kBow);
    quiet.record[synth_dsp_osc_bow::PRESSURE_BYTE] = 0;
    for (float v : render(quiet, 20))
        ASSERT_EQ(v, 0.0f);
    quiet.retrigger = 1;
    const std::vector<float> sign = render(quiet, 1000);
    size_t at_half = 0;
    for (size_t i = 100; i < sign.size(); ++i)
        at_half += std::fabs(std::fabs(sign[i]) - 0.5f) < 0.01f;
    EXPECT_GT((double) at_half / (double) (sign.size() - 100), 0.98);

    // Pressure 127: only noise, uniform between -1.5 and 0.5 before the
    // low-pass (wide open here; it rings a little past those ends).
    OscHarness noise(kBow);
    noise.record[synth_dsp_osc_bow::PRESSURE_BYTE] = 127;
    noise.record[synth_dsp_osc_bow::TIMBRE_BYTE] = 127;
    noise.retrigger = 1;
    const std::vector<float> y = render(noise, 1000);
    double mean = 0.0, energy = 0.0;
    for (float v : y)
        mean += v;
    mean /= (double) y.size();
    for (float v : y)
        energy += (v - mean) * (v - mean);
    EXPECT_NEAR(mean, -0.5, 0.02);
    // A uniform noise of width 2 has a deviation of 0.577; the filter, 6 dB
    // down at 16 kHz, takes about half its power.
    EXPECT_NEAR(std::sqrt(energy / (double) y.size()), 0.42, 0.03);
    const auto [lo, hi] = std::minmax_element(y.begin() + 100, y.end());
    EXPECT_GT(*lo, -1.8f);
    EXPECT_LT(*hi, 0.8f);
}

// ---------------------------------------------------------------------------
// Random sweep
// ---------------------------------------------------------------------------

// The exciters, the free reed, the virtual analog and the saw FM under random
// bytes (modulated ones included), slot values, pitches, levels and triggers
// that change every block. The harness checks every block. 300 blocks per
// type and seed here; NORVA_LONG_SWEEP=1 runs 30,000.
TEST(ExcitersAndPitchedOscillators, SurviveARandomSweep)
{
    const char* long_sweep = std::getenv("NORVA_LONG_SWEEP");
    const int blocks = long_sweep != nullptr && long_sweep[0] == '1' ? 30000 : 300;
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f, 127.0f, 63.5f};
    for (uint8_t type : {kBow, kWind, kStrike, uint8_t{21}, uint8_t{31}, uint8_t{47}})
        for (unsigned seed : {1u, 2u})
        {
            SCOPED_TRACE(::testing::Message() << "type " << (int) type << " seed " << seed);
            std::mt19937 rng(seed * 977u + type);
            auto pick = [&rng](int n) { return (int) (rng() % (unsigned) n); };
            OscHarness h(type);
            h.before_block = [&](int) {
                for (int k = 1; k < 20; ++k)
                    if (pick(8) == 0)
                        h.record[k] = (uint8_t) pick(256);
                for (float& v : h.slots.value)
                    v = pick(4) == 0 ? specials[pick(8)] : (float) pick(12800) / 100.0f;
                for (float& p : h.pitches)
                    p = pick(6) == 0 ? specials[pick(8)] : (float) pick(2000) / 10.0f - 40.0f;
                for (uint8_t& t : h.triggers)
                    t = pick(10) == 0;
                h.retrigger = pick(10) == 0;
                h.level = pick(5) == 0 ? 0.0f : (float) pick(1001) / 1000.0f;
                if (pick(20) == 0) // outside the voice's 0..1
                    h.level = specials[pick(5)];
                h.gate = h.level > 0.0f;
            };
            ASSERT_TRUE(h.render(blocks));
        }
}

} // namespace
