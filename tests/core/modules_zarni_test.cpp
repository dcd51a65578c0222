// The fixed-point macro-oscillators: every member under hostile bytes and
// pitches, the pitch they play, and the edge cases of their algorithms.
//
// The random sweep runs a short version here; NORVA_LONG_SWEEP=1 runs every
// pitch 1..127 with many more byte sets.
#include "support/fnv_hash.h"
#include "dsp/osc/zarni_classic.h"
#include "dsp/osc/zarni_core.h"
#include "dsp/osc/zarni_spectral.h"
#include "dsp/osc/zarni_stacked.h"
#include "dsp/osc/zarni_wavetable.h"
#include "base/random_table.h"
#include "support/module_harness.h"
#include "zarni_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using norva::test::OscHarness;
using norva::test::zarni_fundamental_hz;
using norva::test::zarni_render;

TEST(ZarniMembers, SweepOverPitchesAndRandomBytes)
{
    const bool long_sweep = std::getenv("NORVA_LONG_SWEEP") != nullptr;
    uint32_t seed = 1;
    for (const auto& member : norva::test::zarni_members())
    {
        SCOPED_TRACE(member.name);
        OscHarness h(member.type);
        ASSERT_NE(h.object(), nullptr);
        const int sets = long_sweep ? 127 : 6;
        float peak = 0.0f;
        for (int k = 0; k < sets; ++k)
        {
            // Pitches across and beyond the range; bytes anywhere in 0..255,
            // modulated ones reading wild slot values.
            float pitch = long_sweep ? (float) (k + 1) : (float) (synth_dsp_zarni_lcg_next(&seed) % 200) - 36.0f;
            if (k == 1)
                pitch = NAN;
            else if (k == 2)
                pitch = -INFINITY;
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            for (int b = 1; b < 20; ++b)
                h.record[b] = (uint8_t) (synth_dsp_zarni_lcg_next(&seed) >> 24);
            h.record[1] = (uint8_t) (synth_dsp_zarni_lcg_next(&seed) >> 30); // mostly a real pitch source
            for (int s = 0; s < SYNTH_MOD_SLOT_COUNT; ++s)
                h.slots.value[s] = (float) ((int32_t) synth_dsp_zarni_lcg_next(&seed)) * 1e-7f;
            h.slots.value[3] = NAN;
            h.retrigger = (uint8_t) (k & 1);
            h.triggers[1] = (uint8_t) (k & 2);
            std::vector<float> y;
            ASSERT_TRUE(h.render(long_sweep ? 40 : 12, &y)) << "set " << k;
            for (float v : y)
                peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.5f);
    }
}

TEST(ZarniMembers, PlayTheirPitchWithinTwoCents)
{
    for (const auto& member : norva::test::zarni_members())
    {
        if (!member.pitched)
            continue;
        for (float pitch : {36.0f, 69.0f, 96.0f})
        {
            SCOPED_TRACE(::testing::Message() << member.name << " pitch " << pitch);
            OscHarness h(member.type);
            for (const auto& [b, v] : member.pitch_bytes)
                h.record[b] = v;
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            // After the speech synthesizer's first consonant (320 blocks).
            const std::vector<float> y = zarni_render(h, 880);
            const double expected = 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
            const double f = zarni_fundamental_hz(y, 340 * SYNTH_BLOCK_SIZE, expected);
            EXPECT_NEAR(1200.0 * std::log2(f / expected), 0.0, 2.0) << f << " Hz";
        }
    }
}

// ---------------------------------------------------------------------------
// Classic waveforms
// ---------------------------------------------------------------------------
TEST(ZarniClassic, NotchedSawLevelsAndNotchWidth)
{
    struct Case
    {
        uint8_t depth, notch;
        float pitch;
        int16_t step_level, bias;
        bool widened; // notch narrower than eight increments
    } cases[] = {
        {0, 64, 60.0f, -2048, 2047, false},
        {127, 64, 60.0f, 6143, 0, false},
        {64, 0, 60.0f, 2047, 1024, true},
        {64, 0, 120.0f, 2047, 1024, true}, // eight increments pass 2^32
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "depth " << (int) c.depth << " notch " << (int) c.notch);
        OscHarness h(33);
        h.record[4] = c.notch;
        h.record[5] = c.depth;
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
        const std::vector<float> y = zarni_render(h, 200);
        auto* o = h.as<synth_dsp_osc_zarni_csaw>();
        if (c.depth != 64)
        {
            EXPECT_EQ(o->step_level, c.step_level);
            EXPECT_EQ(o->bias, c.bias);
        }
        const uint64_t inc = synth_dsp_zarni_increment(synth_dsp_osc_increment(c.pitch));
        if (c.widened)
            EXPECT_EQ(o->threshold, std::min<uint64_t>(8 * inc, 0xFFFFFFFFu));
        else
            EXPECT_EQ(o->threshold, (uint32_t) synth_dsp_zarni_x16(o->notch_smoother) * 49152u);
        for (float v : y)
            ASSERT_LE(std::fabs(v), 1.0f);
    }
}

TEST(ZarniClassic, MorphBalanceAndPulseWidth)
{
    // Waveform readings (16-bit) placed exactly by a modulated byte.
    struct Case
    {
        int32_t w;
        int32_t shape1;
        uint16_t balance;
        uint32_t threshold;
    } cases[] = {
        {0, 0, 0, 0x80000000u},          // triangle alone; the square threshold untouched
        {10922, 0, 65532, 0x80000000u},  // saw alone
        {10923, 2, 65535, 0x80000000u},  // middle range: the starting square
        {21845, 2, 3, 0x80000000u},
        {21846, 2, 0, 0x80000000u},      // top range: square, then narrowing
        {32766, 2, 0, (uint32_t) (32768 - 32000) << 16}, // byte 127: the smoother stops one unit short
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        OscHarness h(34);
        if (c.w == 32766)
            h.record[4] = 127; // reads exactly 1
        else
            h.modulate(4, 0, ((float) c.w + 0.5f) / 32767.0f * 128.0f);
        ASSERT_TRUE(h.render(300));
        auto* o = h.as<synth_dsp_osc_zarni_morph>();
        ASSERT_EQ(synth_dsp_zarni_x16(o->waveform_smoother), c.w);
        EXPECT_EQ(o->shape1, c.shape1);
        EXPECT_EQ(o->shape2, 1);
        EXPECT_EQ(o->balance, c.balance);
        EXPECT_EQ(o->threshold, c.threshold);
    }
    // Once the top range was visited, the middle range keeps its pulse.
    OscHarness h(34);
    h.record[4] = 127;
    ASSERT_TRUE(h.render(300));
    h.record[4] = 60;
    ASSERT_TRUE(h.render(300));
    const uint32_t kept = h.as<synth_dsp_osc_zarni_morph>()->threshold;
    EXPECT_LT(kept, 0x80000000u); // the last pulse computed on the way down
    ASSERT_TRUE(h.render(100));
    EXPECT_EQ(h.as<synth_dsp_osc_zarni_morph>()->threshold, kept);
}

double level_at(const std::vector<float>& y, double hz)
{
    const std::vector<double> m = norva::test::magnitude_spectrum(y, y.size() - 16384, 16384);
    const size_t k = (size_t) std::lround(hz * 16384.0 / 48000.0);
    return std::max({m[k - 1], m[k], m[k + 1]});
}

TEST(ZarniClassic, SubOctaveFollowsItsByte)
{
    const double f0 = 440.0;
    struct Case
    {
        uint8_t sub, waveform;
        double octave_down_db, two_down_db; // relative to the fundamental; below -60: absent
    } cases[] = {
        {0, 0, -60.0, -6.0}, {127, 0, -6.0, -60.0}, {64, 0, -60.0, -60.0}, {0, 1, -60.0, -6.0}, {127, 1, -6.0, -60.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "sub " << (int) c.sub << " waveform " << (int) c.waveform);
        OscHarness h(32);
        h.record[5] = c.sub;
        h.record[6] = c.waveform;
        const std::vector<float> y = zarni_render(h, 600);
        const double fundamental = level_at(y, f0);
        const double down1 = 20.0 * std::log10(level_at(y, f0 / 2) / fundamental);
        const double down2 = 20.0 * std::log10(level_at(y, f0 / 4) / fundamental);
        if (c.octave_down_db < -59.0)
            EXPECT_LT(down1, -60.0);
        else
            EXPECT_GT(down1, c.octave_down_db);
        if (c.two_down_db < -59.0)
            EXPECT_LT(down2, -60.0);
        else
            EXPECT_GT(down2, c.two_down_db);
    }
}

TEST(ZarniClassic, FoldingAddsHarmonicsAndBlendsSineIntoTriangle)
{
    // Spectral centroid (in harmonics of 220 Hz) of each setting.
    auto centroid = [](uint8_t fold, uint8_t waveform) {
        OscHarness h(36);
        h.record[4] = fold;
        h.record[5] = waveform;
        h.pitches[SYNTH_PITCH_CONTROLLER] = 57.0f;
        const std::vector<float> y = zarni_render(h, 400);
        const std::vector<double> m = norva::test::magnitude_spectrum(y, y.size() - 16384, 16384);
        double num = 0.0, den = 0.0;
        for (size_t k = 1; k < m.size(); ++k)
        {
            num += (double) k * m[k] * m[k];
            den += m[k] * m[k];
        }
        return num / den * 48000.0 / 16384.0 / 220.0;
    };
    EXPECT_LT(centroid(0, 0), 1.5);           // a near-pure sine
    EXPECT_GT(centroid(127, 0), 2.0 * centroid(0, 0)); // folded
    EXPECT_GT(centroid(127, 127), centroid(0, 127));
}

TEST(ZarniClassic, SyncRatioOneAtZeroAndBoundedOutput)
{
    EXPECT_NEAR(synth_dsp_zarni_sync_ratio(0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(synth_dsp_zarni_sync_ratio(1.0f), std::pow(2.0f, 5.3333335f), 0.01f * 40.0f);
    for (uint8_t waveform : {0, 1})
        for (uint8_t sync : {0, 127})
            for (float pitch : {36.0f, 127.0f})
            {
                SCOPED_TRACE(::testing::Message() << "waveform " << (int) waveform << " sync " << (int) sync);
                OscHarness h(37);
                h.record[4] = sync;
                h.record[5] = 127; // the slave alone
                h.record[6] = waveform;
                h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
                const std::vector<float> y = zarni_render(h, 560);
                for (float v : y)
                    ASSERT_LE(std::fabs(v), 0.75f * 32768.0f / 32767.0f);
                if (sync == 0 && pitch == 36.0f)
                {
                    // Slave at the master's pitch.
                    const double expected = 440.0 * std::pow(2.0, (36.0 - 69.0) / 12.0);
                    const double f = zarni_fundamental_hz(y, 100 * SYNTH_BLOCK_SIZE, expected);
                    EXPECT_NEAR(1200.0 * std::log2(f / expected), 0.0, 2.0);
                }
            }
}

// ---------------------------------------------------------------------------
// Stacked oscillators
// ---------------------------------------------------------------------------
TEST(ZarniStacked, ThreeVoicesInUnisonAndIntervalsMoveBySemitones)
{
    // Unison: three squares at 21/64 of full scale each, in phase.
    OscHarness h(38);
    h.record[4] = 64;
    h.record[5] = 64;
    std::vector<float> y = zarni_render(h, 100);
    float peak = 0.0f;
    for (size_t i = 50 * SYNTH_BLOCK_SIZE; i < y.size(); ++i)
        peak = std::max(peak, std::fabs(y[i]));
    EXPECT_NEAR(peak, 3.0f * (float) ((32766 * 21) >> 6) / 32767.0f, 0.02f);

    // A jump of the interval byte walks one semitone at a time.
    h.record[4] = 76;
    float last = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        ASSERT_TRUE(h.render_block());
        const float now = h.as<synth_dsp_osc_zarni_x3>()->square_set.interval2;
        EXPECT_EQ(now, std::round(now));
        EXPECT_LE(now - last, 2.0f) << b; // smoothed before rounding
        last = now;
    }
    EXPECT_EQ(last, 12.0f);
}

TEST(ZarniStacked, SwarmSpreadAndRandomStart)
{
    OscHarness a(39), b(39);
    a.record[4] = 0;
    ASSERT_TRUE(a.render(5));
    EXPECT_FLOAT_EQ(a.as<synth_dsp_osc_zarni_sawswarm>()->detune_amount, 0.0015f);
    EXPECT_NE(a.as<synth_dsp_osc_zarni_sawswarm>()->saw[0].phase, b.as<synth_dsp_osc_zarni_sawswarm>()->saw[0].phase);
    // The high-pass offset spans about 64 semitones either side.
    struct Case
    {
        uint8_t filter;
        int32_t offset;
    } cases[] = {{0, -8192}, {127, ((32766 - 10922) * 12) >> 5}};
    for (const Case& c : cases)
    {
        OscHarness h(39);
        h.record[5] = c.filter;
        ASSERT_TRUE(h.render(300));
        EXPECT_EQ(h.as<synth_dsp_osc_zarni_sawswarm>()->highpass_offset, c.offset);
    }
}

TEST(ZarniStacked, CombDelayFollowsTuningAndFeedback)
{
    struct Case
    {
        uint8_t tuning, feedback;
        float pitch;
        int32_t delay_pitch;
    } cases[] = {
        {64, 64, 69.0f, 69 * 128},
        {76, 64, 57.0f, 69 * 128},
        {0, 64, 36.0f, (36 - 64) * 128}, // far below pitch 0: the whole line
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "tuning " << (int) c.tuning << " pitch " << c.pitch);
        OscHarness h(40);
        h.record[4] = c.tuning;
        h.record[5] = c.feedback;
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
        const std::vector<float> y = zarni_render(h, 500);
        auto* o = h.as<synth_dsp_osc_zarni_sawcomb>();
        EXPECT_NEAR(o->delay_pitch, c.delay_pitch, 16);
        EXPECT_LT(std::abs(o->feedback_gain), 400); // byte 64: feedback near 0
    }
    // Feedback 127 rings the comb at its pitch without running away.
    OscHarness h(40);
    h.record[5] = 127;
    const std::vector<float> y = zarni_render(h, 500);
    for (float v : y)
        ASSERT_LE(std::fabs(v), 1.0f);
}

TEST(ZarniStacked, BuzzTablesFollowWaveformAndPitch)
{
    struct Case
    {
        int32_t pitch, waveform;
        int first, second;
    } cases[] = {
        {128, 32767, 0, 1},    // pitch 1, waveform 127: the densest train
        {128, 0, 14, 14},      // waveform 0: the sine
        {16256, 0, 14, 14},
        {7680, 32767, 7, 8},   // pitch 60
        {16256, 32767, 14, 14},
    };
    for (const Case& c : cases)
    {
        const synth_dsp_zarni_buzz_tables_t t = synth_dsp_zarni_buzz_tables(c.pitch, c.waveform);
        EXPECT_EQ(t.first, c.first) << c.pitch << " " << c.waveform;
        EXPECT_EQ(t.second, c.second) << c.pitch << " " << c.waveform;
    }
    // Waveform 0 sounds a sine: the second harmonic far below the first.
    OscHarness h(41);
    h.record[4] = 0;
    h.record[5] = 0;
    const std::vector<float> y = zarni_render(h, 400);
    EXPECT_LT(20.0 * std::log10(level_at(y, 880.0) / level_at(y, 440.0)), -50.0);
}

// ---------------------------------------------------------------------------
// Formant, harmonic and FM oscillators
// ---------------------------------------------------------------------------
TEST(ZarniSpectral, SyncedFormantsFollowTheirBytesAndShapeTheLevel)
{
    struct Case
    {
        uint8_t b4, b5;
        float p2, p3;
    } cases[] = {{0, 1, 1.0f, 1.0f}, {127, 64, 127.0f, 64.0f}};
    for (const Case& c : cases)
    {
        OscHarness h(42);
        h.record[4] = c.b4;
        h.record[5] = c.b5;
        ASSERT_TRUE(h.render(300));
        auto* o = h.as<synth_dsp_osc_zarni_vosm>();
        EXPECT_NEAR(o->formant2_increment / synth_dsp_osc_increment(c.p2), 1.0f, 1e-5f);
        EXPECT_NEAR(o->formant3_increment / synth_dsp_osc_increment(c.p3), 1.0f, 1e-5f);
    }
    // The level the voice applies: a step up passes 0.95 after 22 blocks, a
    // step down falls below 0.05 after 116.
    struct Step
    {
        float from, to;
        int blocks;
        bool rising;
    } steps[] = {{0.0f, 1.0f, 22, true}, {1.0f, 0.0f, 116, false}};
    for (const Step& st : steps)
    {
        OscHarness h(42);
        h.level = st.from;
        ASSERT_TRUE(h.render(400));
        h.level = st.to;
        for (int b = 1; b <= st.blocks; ++b)
        {
            ASSERT_TRUE(h.render_block());
            const bool passed = st.rising ? h.context_level() > 0.95f : h.context_level() < 0.05f;
            EXPECT_EQ(passed, b == st.blocks) << "block " << b << " level " << h.context_level();
        }
    }
}

// The synced-formant voice's output, pinned bit for bit (FNV-1a over the
// float bit patterns of every sample): defaults, extreme bytes, a pitch
// sweep, a note on and off, and formants moved by modulation. The figures
// are today's output, recorded before the render was restructured for speed.
TEST(ZarniSpectral, SyncedFormantsFingerprint)
{
    struct Case
    {
        const char* name;
        uint8_t b4, b5, b6;
        uint64_t hash;
    } cases[] = {
        {"defaults", 0, 0, 0, 6169402509379437381ull},
        {"low bytes", 0, 0, 0, 7273767646513878047ull},
        {"high bytes", 127, 127, 127, 5136746147528997310ull},
        {"sweep, note on and off, modulation", 0, 0, 0, 11653599768942926211ull},
    };
    int k = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OscHarness h(42);
        if (k > 0)
        {
            h.record[4] = c.b4;
            h.record[5] = c.b5;
            h.record[6] = c.b6;
        }
        if (k == 3)
        {
            h.modulate(4, 0, 30.0f);
            h.modulate(6, 1, 0.0f);
            h.before_block = [&h](int b) {
                h.pitches[SYNTH_PITCH_CONTROLLER] = 20.0f + (float) (b % 100);
                h.level = b % 60 < 40 ? 1.0f : 0.0f;
                h.slots.value[0] = (float) ((b * 7) % 128);
                h.slots.value[1] = (float) ((b * 3) % 128);
            };
        }
        std::vector<float> y;
        ASSERT_TRUE(h.render(300, &y));
        const uint64_t hash = norva::test::fnv_of_samples(y.data(), y.size(), norva::test::kFnvBasis);
        EXPECT_EQ(hash, c.hash) << std::hex << hash;
        ++k;
    }
}

TEST(ZarniSpectral, SpeechStartsOnAConsonantAndTriggersNewOnes)
{
    // The first consonant lasts 320 blocks, then the vowel takes over.
    OscHarness h(43);
    auto* o = h.as<synth_dsp_osc_zarni_vowl>();
    ASSERT_TRUE(h.render(320));
    const uint32_t consonant = o->formant_increment[0];
    EXPECT_EQ(o->countdown, 0);
    ASSERT_TRUE(h.render_block());
    EXPECT_NE(o->formant_increment[0], consonant);
    EXPECT_EQ(o->noise, 0);

    // Vowel 127 reads vowels 7 and 8 with nearly the whole blend.
    h.record[4] = 127;
    ASSERT_TRUE(h.render(300));
    EXPECT_EQ(o->vowel, 7);
    EXPECT_GE(o->blend, 4094);

    // Consonant byte 127: consonant 7 (unvoiced), for length 127 = 320 blocks.
    h.record[6] = 127;
    h.record[7] = 127;
    h.retrigger = 1;
    ASSERT_TRUE(h.render_block());
    h.retrigger = 0;
    EXPECT_EQ(o->formant_increment[0], 6u * ((uint32_t) o->scale << 12));
    EXPECT_EQ(o->amplitude[2], 14);
    EXPECT_EQ(o->noise, 4095);
    EXPECT_EQ(o->countdown, 319);

    // Consonant byte 0: a random one, from the next value of the shared table.
    uint32_t values[synth_random_table_size] = {};
    values[0] = 4u << 16; // consonant ((4 + 1) & 7) = 5
    synth_random_table_preload(values, 0);
    h.record[6] = 0;
    h.record[7] = 10;
    h.record[8] = 20; // trigger channel 1
    h.triggers[20] = 1;
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(o->formant_increment[1], 51u * ((uint32_t) o->scale << 12));
    EXPECT_EQ(o->countdown, 24);
}

TEST(ZarniSpectral, HarmonicsAboveHalfTheRateFallSilent)
{
    int32_t low[12], high[12];
    const uint32_t low_inc = synth_dsp_zarni_increment(synth_dsp_osc_increment(40.0f));
    const uint32_t high_inc = synth_dsp_zarni_increment(synth_dsp_osc_increment(100.0f));
    synth_dsp_zarni_harm_targets(20000, 16384, low_inc, low);
    synth_dsp_zarni_harm_targets(20000, 16384, high_inc, high);
    int silent = 0;
    for (int j = 0; j < 12; ++j)
    {
        const bool above = (j + 1) * (int32_t) (high_inc >> 16) > 16384;
        EXPECT_EQ(high[j], above ? 0 : low[j]) << "harmonic " << j + 1;
        EXPECT_GT(low[j], 0);
        silent += above;
    }
    EXPECT_GT(silent, 3);
    EXPECT_LT(silent, 12);
    // The peak follows the frequency byte: at 0 the fundamental leads, near
    // the top the upper harmonics.
    synth_dsp_zarni_harm_targets(0, 0, low_inc, low);
    synth_dsp_zarni_harm_targets(32767, 0, low_inc, high);
    EXPECT_EQ(std::max_element(low, low + 12) - low, 0);
    EXPECT_GT(std::max_element(high, high + 12) - high, 8);
}

TEST(ZarniSpectral, FmAtIndexZeroIsASine)
{
    for (uint8_t topology : {0, 1, 2})
    {
        SCOPED_TRACE((int) topology);
        OscHarness h(46);
        h.record[4] = 0;
        h.record[6] = topology;
        const std::vector<float> y = zarni_render(h, 600);
        EXPECT_LT(20.0 * std::log10(level_at(y, 880.0) / level_at(y, 440.0)), -50.0);
        EXPECT_NEAR(zarni_fundamental_hz(y, 20 * SYNTH_BLOCK_SIZE, 440.0), 440.0, 0.5);
    }
    // With an index the sidebands appear; each topology keeps its own state.
    OscHarness h(46);
    h.record[4] = 100;
    const std::vector<float> y = zarni_render(h, 600);
    EXPECT_GT(20.0 * std::log10(level_at(y, 880.0) / level_at(y, 440.0)), -30.0);
    const uint32_t classic = h.as<synth_dsp_osc_zarni_fm>()->sets[0].carrier_phase;
    h.record[6] = 1;
    ASSERT_TRUE(h.render(10));
    EXPECT_EQ(h.as<synth_dsp_osc_zarni_fm>()->sets[0].carrier_phase, classic);
}

TEST(ZarniSpectral, PhaseDistortionModesMixByWaveform)
{
    // The filter part's weight: none at both ends of the waveform range,
    // nearly all in the middle.
    struct Case
    {
        int32_t waveform;
        uint32_t weight;
    } cases[] = {{0, 0}, {32767, 0}, {8192, 32768}, {16383, 65532}, {16384, 65532}, {24576, 32764}};
    for (const Case& c : cases)
        EXPECT_EQ(synth_dsp_zarni_zpdf_weight(c.waveform), c.weight) << c.waveform;
    auto render = [](uint8_t waveform, uint8_t mode) {
        OscHarness h(48);
        h.record[5] = waveform;
        h.record[6] = mode;
        return zarni_render(h, 200);
    };
    EXPECT_NE(render(64, 0), render(64, 1));
    EXPECT_NE(render(64, 2), render(64, 3));
    EXPECT_EQ(render(64, 0), render(64, 9)); // outside 1..3: low-pass
}

// ---------------------------------------------------------------------------
// Wavetable oscillators
// ---------------------------------------------------------------------------
TEST(ZarniWavetables, TableChoiceWithHysteresis)
{
    struct Case
    {
        float value; // the wavetable byte's reading (modulated when fractional)
        int table;
        int16_t last;
    } cases[] = {
        {0.0f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 76}, {64.0f, 9, 16383}, {127.0f, 19, 32767},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        OscHarness h(49);
        h.modulate(5, 0, c.value);
        ASSERT_TRUE(h.render(2));
        auto* o = h.as<synth_dsp_osc_zarni_wtbl>();
        EXPECT_EQ(o->table, c.table);
        EXPECT_EQ(o->last_table_value, c.last);
    }
    struct Waves
    {
        int table;
        int32_t sweep;
        uint8_t a, b;
    } waves[] = {{19, 32766, 255, 254}, {19, 0, 252, 253}, {0, 0, 0, 1}, {0, 32766, 15, 15}, {11, 24576, 155, 156}, {11, 16384, 154, 154}};
    for (const Waves& w : waves)
    {
        const synth_dsp_zarni_wave_pair_t p = synth_dsp_zarni_wtbl_waves(w.table, w.sweep);
        EXPECT_EQ(p.a, w.a) << w.table << " " << w.sweep;
        EXPECT_EQ(p.b, w.b) << w.table << " " << w.sweep;
    }
}

TEST(ZarniWavetables, MapCornersNeverReadIndexFifteenBelow)
{
    struct Case
    {
        uint8_t x, y;
        uint16_t xi, yi;
        uint16_t min_xf, min_yf;
    } cases[] = {{0, 0, 0, 0, 0, 0}, {127, 127, 14, 14, 65000, 65000}, {127, 0, 14, 0, 65000, 0}};
    for (const Case& c : cases)
    {
        OscHarness h(50);
        h.record[4] = c.x;
        h.record[5] = c.y;
        ASSERT_TRUE(h.render(300));
        auto* o = h.as<synth_dsp_osc_zarni_wmap>();
        EXPECT_EQ(o->x_index, c.xi);
        EXPECT_EQ(o->y_index, c.yi);
        EXPECT_GE(o->x_fraction, c.min_xf);
        EXPECT_GE(o->y_fraction, c.min_yf);
    }
}

TEST(ZarniWavetables, LineHoldsItsStepsAtTheEnds)
{
    // Level changes over one settled cycle at a low pitch: the stepped end
    // holds 64 steps per cycle, the other end 16 (each output sample averages
    // two reads, so a step boundary may add one level between).
    struct Case
    {
        uint8_t lerp;
        size_t most;
    } cases[] = {{0, 64}, {127, 16}};
    for (const Case& c : cases)
    {
        OscHarness h(51);
        h.record[5] = c.lerp;
        h.pitches[SYNTH_PITCH_CONTROLLER] = 24.0f; // 32.7 Hz: 1468 samples per cycle
        const std::vector<float> y = zarni_render(h, 400);
        std::vector<int> levels;
        for (size_t i = y.size() - 1468; i < y.size(); ++i)
        {
            const int q = (int) std::lround(y[i] * 256.0f);
            if (levels.empty() || levels.back() != q)
                levels.push_back(q);
        }
        EXPECT_LE(levels.size(), 2 * c.most + 1) << (int) c.lerp;
        EXPECT_GE(levels.size(), c.most / 2) << (int) c.lerp;
    }
}

TEST(ZarniWavetables, FourVoiceChords)
{
    int32_t p[4];
    synth_dsp_zarni_wtx4_pitches(7680, 0, p);
    EXPECT_EQ(p[0], 7680);
    EXPECT_EQ(p[1], 7682);
    EXPECT_EQ(p[2], 7684);
    EXPECT_EQ(p[3], 7686);
    // Entries 2..13 are chords spanning 2 to 19 semitones.
    for (int k = 2; k <= 13; ++k)
    {
        synth_dsp_zarni_wtx4_pitches(7680, k * 2048 + 100, p);
        for (int v = 1; v < 4; ++v)
        {
            EXPECT_GE(p[v] - 7680, 2 * 128) << k;
            EXPECT_LE(p[v] - 7680, 19 * 128 + 5) << k; // entry 8: a slightly sharp 19th
        }
    }
    // Around the middle of a step the chord fades to the next one.
    synth_dsp_zarni_wtx4_pitches(7680, 2 * 2048 + 1024, p);
    EXPECT_GT(p[3], 7680 + 1280);
    EXPECT_LT(p[3], 7680 + 1536);
    // Limits at the top of the range.
    synth_dsp_zarni_wtx4_pitches(16256, 7 * 2048, p);
    EXPECT_EQ(p[3], 16383);
}

} // namespace
