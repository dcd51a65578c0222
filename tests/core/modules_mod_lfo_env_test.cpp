// LFO and envelope modulators: rates and periods measured from their cycle
// triggers, the tempo-locked LFO, the fade, and envelope stage timing.
#include "dsp/mod/lfo_env.h"
#include "base/tables.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::ModHarness;

constexpr uint8_t kLfoSimple = 1, kLfo = 2, kSlowLfo = 3, kLfoSync = 4, kEnvSimple = 5, kEnv = 6;
constexpr int kChannel1 = SYNTH_TRIGGER_CHANNEL_1;

// Blocks between the first two raised flags of trigger channel 1 after
// block `skip`, rendering at most `limit` blocks; -1 when fewer were seen.
int cycle_blocks(ModHarness& h, int skip, int limit)
{
    int first = -1;
    for (int b = 0; b < limit; ++b)
    {
        EXPECT_TRUE(h.render_block());
        if (b >= skip && h.triggers[kChannel1])
        {
            if (first >= 0)
                return b - first;
            first = b;
        }
    }
    return -1;
}

TEST(LfoModulators, RateEndsGiveTheTableIncrements)
{
    struct Case
    {
        uint8_t rate;
        uint32_t position; // in the rate table
        double hz;         // expected cycle rate
    };
    const Case cases[] = {{0, 0, 1.0 / 15.0}, {127, 65535, 150.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.rate);
        ModHarness h(kLfoSimple);
        h.record[1] = c.rate;
        ASSERT_TRUE(h.render(3));
        const auto* m = h.as<synth_dsp_mod_lfo_simple>();
        EXPECT_EQ(m->lfo.increment, (uint32_t) synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, c.position));
        EXPECT_NEAR(m->lfo.increment * 1000.0 / 4294967296.0, c.hz, c.hz * 0.01);
    }
    // Measured: rate 0 takes 15 s per cycle.
    ModHarness h(kLfo);
    h.record[1] = 0;
    h.record[2] = 0; // no reset
    h.record[7] = 1; // cycles raise channel 1
    EXPECT_NEAR(cycle_blocks(h, 0, 32000), 15000, 150);
}

TEST(LfoModulators, SlowLfoPeriodsAtTheTableAnchors)
{
    struct Case
    {
        uint8_t period;
        double seconds;
    };
    const Case cases[] = {{0, 1.0}, {64, 294.0}, {127, 87652.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.period);
        const double s = 4294967296.0 / synth_dsp_mod_slow_lfo_increment(c.period) / 1000.0;
        EXPECT_NEAR(s, c.seconds, c.seconds * 0.01);
    }
    ModHarness h(kSlowLfo);
    h.record[1] = 0;
    h.record[2] = 0;
    h.record[6] = 1;
    EXPECT_NEAR(cycle_blocks(h, 0, 2500), 1000, 10);
}

TEST(LfoModulators, ShapeBytesAboveFourPlayTheSine)
{
    std::vector<float> sine, other;
    for (uint8_t shape : {0, 5, 200})
    {
        ModHarness h(kLfo);
        h.record[3] = shape;
        std::vector<float>& y = shape == 0 ? sine : other;
        y.clear();
        ASSERT_TRUE(h.render(300, &y));
        if (shape != 0)
        {
            EXPECT_EQ(y, sine);
        }
    }
}

TEST(LfoModulators, FadeInOutAndNone)
{
    // Fade 64: full level at once. Below 64 without any reset: silence.
    {
        ModHarness a(kLfo), b(kLfoSimple);
        a.record[2] = 0;
        a.record[1] = b.record[1] = 90;
        std::vector<float> ya, yb;
        ASSERT_TRUE(a.render(200, &ya));
        ASSERT_TRUE(b.render(200, &yb));
        float peak = 0.0f;
        for (size_t i = 0; i < ya.size(); ++i)
        {
            EXPECT_FLOAT_EQ(ya[i], yb[i]) << i;
            peak = std::fmax(peak, std::fabs(ya[i]));
        }
        EXPECT_GT(peak, 0.9f);
    }
    {
        ModHarness h(kLfo);
        h.record[2] = 0;
        h.record[5] = 10;
        std::vector<float> y;
        ASSERT_TRUE(h.render(300, &y));
        for (float v : y)
            EXPECT_EQ(v, 0.0f);
    }
    // Fade 96 after a reset: the level rises over the segment time.
    ModHarness h(kLfo);
    h.record[1] = 90; // a fast rate: peaks every few blocks
    h.record[2] = 3;
    h.record[5] = 96;
    h.before_block = [&](int block) { h.triggers[3] = block == 0; };
    std::vector<float> y;
    ASSERT_TRUE(h.render(3000, &y));
    auto peak = [&](int from, int to) {
        float p = 0.0f;
        for (int i = from; i < to; ++i)
            p = std::fmax(p, std::fabs(y[(size_t) i]));
        return p;
    };
    EXPECT_LT(peak(0, 20), 0.2f);
    EXPECT_GT(peak(2800, 3000), 0.95f);
    EXPECT_LT(peak(0, 20), peak(200, 220));
}

TEST(LfoModulators, SyncLocksOneCyclePerDivision)
{
    EXPECT_EQ(synth_dsp_mod_lfo_sync_increment(1), 0xFFFFFFFFu); // 2^32 does not fit
    EXPECT_EQ(synth_dsp_mod_lfo_sync_increment(2), 0x80000000u);
    EXPECT_EQ(synth_dsp_mod_lfo_sync_increment(500), 8589934u);

    // 120 beats per minute: 48 ticks per second; division 6 (a quarter
    // note, 24 ticks) is 500 blocks.
    ModHarness h(kLfoSync);
    h.record[2] = 0;
    h.record[6] = 1;
    h.before_block = [&](int block) { h.clock_ticks = (uint32_t) (block * 48 / 1000); };
    ASSERT_TRUE(h.render(400));
    EXPECT_EQ(h.as<synth_dsp_mod_lfo_sync>()->increment, 286331u); // 15 s until one division has passed
    const int cycle = cycle_blocks(h, 1200, 4000);
    EXPECT_NEAR(cycle, 500, 2);

    // A division byte above 13 keeps the rate when the tempo doubles.
    h.record[1] = 14;
    const uint32_t kept = h.as<synth_dsp_mod_lfo_sync>()->increment;
    h.before_block = [&](int block) { h.clock_ticks = (uint32_t) (block * 96 / 1000); };
    ASSERT_TRUE(h.render(2000));
    EXPECT_EQ(h.as<synth_dsp_mod_lfo_sync>()->increment, kept);
}

TEST(EnvelopeModulators, SimpleEnvelopeWithZeroTimesFollowsTheGate)
{
    ModHarness h(kEnvSimple);
    const bool gate[] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    std::vector<float> y;
    h.before_block = [&](int b) { h.gates[SYNTH_GATE_CONTROLLER] = gate[b]; };
    ASSERT_TRUE(h.render(11, &y));
    const float expected[] = {0, 1, 1, 1, 1, 1, 0.5f, 0, 0, 1, 1}; // a 0 release takes 2 ms
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(y[(size_t) i], expected[i], 1e-6) << i;
}

TEST(EnvelopeModulators, StagesTakeTheirTimesAndSustain)
{
    // Delay, attack, hold and decay of 64 each: 1 / the table's increment at
    // 128 blocks apiece; then the sustain level.
    const double stage = 1.0 / synth_dsp_envelope_time_table[128];
    ModHarness h(kEnv);
    h.record[1] = SYNTH_GATE_CONTROLLER;
    h.record[3] = 64; // linear
    h.record[4] = h.record[5] = h.record[8] = h.record[9] = 64;
    h.record[6] = 32; // sustain 0.25
    h.record[7] = 0;
    h.record[11] = 2;
    h.gates[SYNTH_GATE_CONTROLLER] = 1;
    // Block in which each segment was first seen; sustain from block 4 on.
    int first[5] = {-1, -1, -1, -1, -1};
    int fired = 0;
    for (int b = 0; b < 6 * (int) stage; ++b)
    {
        ASSERT_TRUE(h.render_block());
        const uint64_t i = h.as<synth_dsp_mod_env>()->env.index;
        if (i < 5 && first[i] < 0)
            first[i] = b;
        fired += h.triggers[SYNTH_TRIGGER_CHANNEL_1 + 1];
    }
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(first[i] - first[i - 1], stage, 2) << "segment " << i - 1;
    EXPECT_EQ(h.out(), 0.25f);
    EXPECT_EQ(fired, 1); // once on entering the sustain, not every block of it

    // Release and a second note: one more sustain trigger.
    h.gates[SYNTH_GATE_CONTROLLER] = 0;
    ASSERT_TRUE(h.render(10));
    EXPECT_EQ(h.out(), 0.0f);
    h.gates[SYNTH_GATE_CONTROLLER] = 1;
    for (int b = 0; b < 6 * (int) stage; ++b)
    {
        ASSERT_TRUE(h.render_block());
        fired += h.triggers[SYNTH_TRIGGER_CHANNEL_1 + 1];
    }
    EXPECT_EQ(fired, 2);
}

TEST(EnvelopeModulators, HardResetRestartsFromZeroSoftFromTheLevel)
{
    for (uint8_t hard : {1, 0})
    {
        SCOPED_TRACE((int) hard);
        ModHarness h(kEnv);
        h.record[1] = SYNTH_GATE_CONTROLLER;
        h.record[2] = 3; // retrigger on "Note played"
        h.record[4] = 80;
        h.record[6] = 127;
        h.record[10] = hard;
        h.gates[SYNTH_GATE_CONTROLLER] = 1;
        ASSERT_TRUE(h.render(2000));
        EXPECT_EQ(h.out(), 1.0f);
        h.before_block = [&](int b) { h.triggers[3] = b == 2000; };
        ASSERT_TRUE(h.render_block());
        if (hard)
        {
            EXPECT_LT(h.out(), 0.1f);
        }
        else
        {
            EXPECT_GT(h.out(), 0.9f);
        }
    }
}

} // namespace
