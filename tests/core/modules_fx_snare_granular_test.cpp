// Snare drum and granular processor effects: scratch layouts, the snare's
// loop filters, its behaviour over long silence and under loud input, the
// granular processor's grain sizes, pitch cap, reverse grains and density.
#include "base/random_table.h"
#include "dsp/fx/granular.h"
#include "dsp/fx/lerp_reads.h"
#include "dsp/fx/snare_drum.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using norva::test::FxHarness;

constexpr uint8_t SNARE = 3, GRANULAR = 35;

// A short noise burst on main at block `at`, silence otherwise.
auto burst_at(int at)
{
    return [at](int block, float* main, float* aux) {
        uint32_t seed = 12345u + (uint32_t) block;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            main[n] = block >= at && block < at + 2 ? (float) (seed >> 8) / 8388608.0f - 1.0f : 0.0f;
            aux[n] = 0.0f;
        }
    };
}

float peak_of(const std::vector<float>& y, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to && i < y.size(); ++i)
        p = std::max(p, std::fabs(y[i]));
    return p;
}

TEST(FxSnareDrum, SquareRootApproximation)
{
    for (float x = 1e-6f; x <= 1.0f; x *= 1.07f)
        EXPECT_NEAR(synth_dsp_snare_sqrt(x), std::sqrt(x), 0.0023f * std::sqrt(x)) << x;
    EXPECT_EQ(synth_dsp_snare_sqrt(0.0f), 0.0f);
    EXPECT_EQ(synth_dsp_snare_sqrt(-1.0f), 0.0f);
    EXPECT_NEAR(synth_dsp_snare_sqrt(1.0f), 1.0f, 1e-6f);
}

TEST(FxSnareDrum, LinesInTheScratchShare)
{
    synth_dsp_class_info_t info{};
    ASSERT_TRUE(synth_dsp_fx_class_info(SNARE, &info));
    EXPECT_EQ(info.scratch_bytes, 48000u);
    FxHarness h(SNARE);
    auto* s = h.as<synth_dsp_fx_snare_drum>();
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(s->lines[k].data, s->lines[0].data + 2400 * k);
        EXPECT_EQ(s->lines[k].length, 2400);
        EXPECT_EQ(s->lines[k].write, 0);
    }
    EXPECT_EQ(s->activity, 1.0f);
}

// The smoothed loop cutoffs settle where the damping byte puts them while
// the input keeps the activity at 1.
TEST(FxSnareDrum, DampingSetsTheLoopFilters)
{
    struct { uint8_t damping; double lp_hz, hp_hz; } cases[] = {
        {0, 2000.0, 1.0}, {32, 2000.0 + 7000.0 * std::sqrt(0.5), 1.0}, {64, 9000.0, 1.0},
        {114, 9000.0, 200.0 * std::pow(2.0 * 114.0 / 128.0 - 1.0, 2.0)}, {127, 9000.0, 200.0},
    };
    for (const auto& c : cases)
    {
        FxHarness h(SNARE);
        h.record[6] = c.damping;
        ASSERT_TRUE(h.render(200));
        auto* s = h.as<synth_dsp_fx_snare_drum>();
        EXPECT_NEAR(s->lowpass_cutoff * 48000.0, c.lp_hz, c.lp_hz * 0.003) << (int) c.damping;
        EXPECT_NEAR(s->highpass_cutoff * 48000.0, c.hp_hz, c.hp_hz * 0.003 + 0.01) << (int) c.damping;
    }
}

TEST(FxSnareDrum, AHitSoundsAndDecays)
{
    FxHarness h(SNARE);
    h.record[3] = 127;
    h.feed = burst_at(100);
    std::vector<float> y;
    ASSERT_TRUE(h.render(100 + 3000, &y));
    const size_t hit = 100 * SYNTH_BLOCK_SIZE;
    EXPECT_GT(peak_of(y, hit, hit + 200 * SYNTH_BLOCK_SIZE), 0.05f);
    EXPECT_LT(peak_of(y, y.size() - 500 * SYNTH_BLOCK_SIZE, y.size()), 1e-4f);
}

// Low thumps (a strike exciter played slowly) at high tuning and position:
// the loop (gain 0.97 here, its delays jittered every sample) kept ringing
// up after the thump had died, to four or five times its peak (seven in a
// whole patch); what it feeds back now saturates.
TEST(FxSnareDrum, LoudLowInputDoesNotRingTheLoopUp)
{
    // The drum's jitter draws from the shared random table: a few known
    // sequences.
    for (uint64_t seed : {1u, 2u, 3u})
    {
        FxHarness h(SNARE);
        h.record[2] = 127;
        h.record[3] = 127;
        h.record[4] = 119;
        h.record[5] = 91;
        h.record[6] = 85;
        h.record[7] = 125;
        // A 150 Hz thump every 250 ms, dying away over about 30 ms.
        h.feed = [](int block, float* main, float* aux) {
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                const double t = (double) ((block % 250) * SYNTH_BLOCK_SIZE + n) / 48000.0;
                main[n] = (float) (1.35 * std::exp(-t / 0.03) * std::sin(2.0 * 3.141592653589793 * 150.0 * t));
                aux[n] = 0.0f;
            }
        };
        synth_random_generator_set_state(seed);
        synth_random_table_init();
        std::vector<float> y;
        ASSERT_TRUE(h.render(400, &y));
        const float peak = peak_of(y, 0, y.size());
        EXPECT_LT(peak, 4.0f) << "seed " << seed; // 5.5 to 7.6 with the loop left linear, 3.0 to 3.2 now
        EXPECT_GT(peak, 0.5f) << "seed " << seed; // still a drum
    }
}

// At head tuning 0, position 127 and buzz 127 the activity factor exceeds 1;
// over a minute of silence the activity stays at 1 and the drum decays to
// silence instead of growing without bound.
TEST(FxSnareDrum, StaysFiniteOverAMinuteOfSilenceAtTheExtremes)
{
    FxHarness h(SNARE);
    h.record[3] = 127;
    h.record[4] = 0;
    h.record[5] = 127;
    h.record[7] = 127;
    h.feed = burst_at(100);
    ASSERT_TRUE(h.render(300));

    // The minute of silence runs outside the harness (whose checks of the
    // whole scratch share would dominate), on the same object.
    norva::test::FxDirectRig rig(h);
    float last = 0.0f;
    bool finite = true;
    for (int block = 0; block < 60 * 1000; ++block)
    {
        std::fill(rig.main, rig.main + SYNTH_BLOCK_SIZE, 0.0f);
        std::fill(rig.aux, rig.aux + SYNTH_BLOCK_SIZE, 0.0f);
        rig.process();
        for (float v : rig.main)
        {
            finite = finite && std::isfinite(v);
            if (block >= 59 * 1000)
                last = std::max(last, std::fabs(v));
        }
    }
    EXPECT_TRUE(finite);
    EXPECT_LE(h.as<synth_dsp_fx_snare_drum>()->activity, 1.0f);
    EXPECT_LT(last, 1e-6f);
}

// The gathered linear reads both effects use, against the plain form, for
// counts around the eight-wide steps, cells at both ends of the table and
// fractions 0, between and 1.
TEST(FxGranular, GatheredReadsMatchPlainReads)
{
    std::vector<float> table(301);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::sin(0.37f * (float) i) + (i % 5 == 0 ? -0.0f : 0.0f);
    for (int count : {0, 1, 7, 8, 9, 16, 47, 48})
    {
        std::vector<int32_t> cells(48);
        std::vector<float> fractions(48), out(48, 99.0f);
        for (int n = 0; n < 48; ++n)
        {
            cells[n] = n % 3 == 0 ? 0 : n % 3 == 1 ? 299 : (n * 37) % 300;
            fractions[n] = n % 4 == 0 ? 0.0f : n % 4 == 1 ? 1.0f : 0.001f * (float) (n * 19 % 1000);
        }
        synth_dsp_lerp_reads(table.data(), cells.data(), fractions.data(), out.data(), count);
        for (int n = 0; n < 48; ++n)
        {
            const float a = table[cells[n]], b = table[cells[n] + 1];
            const float want = n < count ? a + (b - a) * fractions[n] : 99.0f;
            ASSERT_EQ(std::memcmp(&out[n], &want, sizeof want), 0) << count << " " << n;
        }
    }
}

TEST(FxGranular, SizeTableAndScratchLayout)
{
    EXPECT_EQ(synth_dsp_grain_size_table[0], 512);
    EXPECT_EQ(synth_dsp_grain_size_table[64], 4096);
    EXPECT_EQ(synth_dsp_grain_size_table[128], 32768);
    for (int i = 0; i < 128; ++i)
        EXPECT_LT(synth_dsp_grain_size_table[i], synth_dsp_grain_size_table[i + 1]);
    EXPECT_FLOAT_EQ(synth_dsp_grain_size(64.5f), (4096.0f + 4231.0f) / 2.0f);
    EXPECT_EQ(synth_dsp_grain_size(128.0f), 32768.0f); // no read past the last entry
    EXPECT_EQ(synth_dsp_grain_size(-3.0f), 512.0f);

    synth_dsp_class_info_t info{};
    ASSERT_TRUE(synth_dsp_fx_class_info(GRANULAR, &info));
    EXPECT_EQ(info.scratch_bytes, 200216u);
    FxHarness h(GRANULAR);
    auto* g = h.as<synth_dsp_fx_granular_processor>();
    EXPECT_EQ(g->buffer, g->ring + 2048);
    for (const synth_dsp_grain_t& grain : g->grains)
    {
        EXPECT_FALSE(grain.active);
        EXPECT_EQ(grain.envelope_phase, 2.0f);
    }
    EXPECT_EQ(g->output_gain, 1.0f);
    EXPECT_EQ(g->average_size, 512.0f);
}

// Grain sizes by size and pitch bytes: +12 semitones caps a grain at
// 47,998 x 0.25 x 0.5 samples; -12 leaves the table's size.
TEST(FxGranular, GrainSizesAndThePitchCap)
{
    struct { uint8_t size, pitch; int32_t expected; int32_t increment; } cases[] = {
        {64, 64, 4096, 65536},
        {127, 127, 5998, 131072},
        {127, 0, 32768, 32768},
        {0, 64, 512, 65536},
    };
    for (const auto& c : cases)
    {
        FxHarness h(GRANULAR);
        h.record[5] = c.size;
        h.record[6] = 127; // density
        h.record[11] = c.pitch;
        ASSERT_TRUE(h.render(2));
        bool seen = false;
        for (const synth_dsp_grain_t& g : h.as<synth_dsp_fx_granular_processor>()->grains)
            if (g.active)
            {
                EXPECT_EQ(g.size, c.expected) << (int) c.size << "/" << (int) c.pitch;
                EXPECT_NEAR(g.increment, c.increment, 2) << (int) c.size << "/" << (int) c.pitch;
                seen = true;
            }
        EXPECT_TRUE(seen);
    }
}

// A reversed grain of the longest size at unison starts its read phase at
// size x increment = 2^31 and plays its segment backwards inside the buffer.
TEST(FxGranular, LongestReverseGrainStaysInBounds)
{
    FxHarness h(GRANULAR);
    h.record[3] = 127;
    h.record[5] = 127;
    h.record[6] = 127;
    h.record[10] = 1;
    h.record[11] = 64;
    ASSERT_TRUE(h.render(1));
    bool seen = false;
    for (const synth_dsp_grain_t& g : h.as<synth_dsp_fx_granular_processor>()->grains)
        if (g.active)
        {
            EXPECT_EQ(g.increment, -65536);
            EXPECT_GT(g.phase, (int64_t) 2147483647 - 48 * 65536);
            seen = true;
        }
    EXPECT_TRUE(seen);
    ASSERT_TRUE(h.render(1500)); // longer than a whole grain
}

// Density 0 starts no grains: the output falls silent once the recorded
// grains have ended and the diffuser has emptied.
TEST(FxGranular, DensityZeroFallsSilent)
{
    FxHarness h(GRANULAR);
    h.record[3] = 127;
    h.record[6] = 0;
    std::vector<float> y;
    // The float dry/wet smoother settles 2e-5 short of 1, so 2e-5 of the
    // 0.5-amplitude dry tone stays.
    ASSERT_TRUE(h.render(300, &y));
    for (const synth_dsp_grain_t& g : h.as<synth_dsp_fx_granular_processor>()->grains)
        EXPECT_FALSE(g.active);
    EXPECT_LT(peak_of(y, 200 * SYNTH_BLOCK_SIZE, y.size()), 1.2e-5f);
}

// Grains play back what was recorded: a steady tone in, a tone of the same
// pitch out at unison.
TEST(FxGranular, GrainsReplayTheInput)
{
    FxHarness h(GRANULAR);
    h.record[3] = 127;
    h.record[6] = 100;
    std::vector<float> y;
    ASSERT_TRUE(h.render(2000, &y));
    const double hz = norva::test::measure_frequency_hz(
        std::vector<float>(y.begin() + 1500 * SYNTH_BLOCK_SIZE, y.end()));
    EXPECT_NEAR(hz, 220.0, 220.0 * 0.02);
    EXPECT_GT(peak_of(y, 1500 * SYNTH_BLOCK_SIZE, y.size()), 0.1f);
}

} // namespace
