// Delays and ping-pong delays: echo positions (sample-exact where the delay
// is a whole number of samples), feedback decay, damping, bus alternation and
// balance from rendered impulse responses; the clock-measured time.
#include "modules_fx_sweep.h"

#include "dsp/fx/delays.h"
#include "engine/dsp_factories.h"
#include "engine/voice_modules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::FxHarness;
using namespace norva::test::fx;

constexpr uint8_t kDelay = 30, kDelaySync = 31, kPingPong = 32;
// The send and the mix have settled (to 1e-6) before the impulse.
constexpr size_t kImpulseAt = 10000;

std::vector<float> impulse(size_t n)
{
    std::vector<float> x(n, 0.0f);
    x[kImpulseAt] = 1.0f;
    return x;
}

int blocks_for(size_t samples) { return (int) (samples / SYNTH_BLOCK_SIZE + 1); }

TEST(DelayEffects, EchoesAtTheTimeAndDecayByTheSquaredFeedback)
{
    struct Case
    {
        uint8_t time, feedback;
        size_t delay; // samples
        double loop;  // gain per repeat
    };
    const Case cases[] = {
        {64, 0, 24000, 0.0}, {0, 64, 48, 0.25}, {1, 127, 375, 1.0}, {3, 64, 1125, 0.25}, {127, 0, 48000, 0.0},
        {32, 100, 12000, (100.0 / 128) * (100.0 / 128)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "time " << (int) c.time << " feedback " << (int) c.feedback);
        FxHarness h(kDelay);
        h.record[3] = 127; // wet only
        h.record[4] = c.time;
        h.record[5] = c.feedback;
        h.record[6] = 0;
        const size_t length = kImpulseAt + 3 * c.delay + 100;
        const std::vector<float> x = impulse(length);
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render(blocks_for(length), &y));
        for (int k = 1; k <= 3; ++k)
        {
            const size_t at = kImpulseAt + k * c.delay;
            const double expected = std::pow(c.loop, k - 1);
            EXPECT_NEAR(y[at], expected, 1e-4) << "echo " << k;
            EXPECT_NEAR(y[at - 1], 0.0, 1e-4) << "echo " << k;
            EXPECT_NEAR(y[at + 1], 0.0, 1e-4) << "echo " << k;
        }
    }
}

TEST(DelayEffects, DampingLowPassesEveryRepeat)
{
    // Damping byte 64: y = t + (s - t) * 0.5, so an echo is (1 - a) a^k.
    FxHarness h(kDelay);
    h.record[3] = 127;
    h.record[4] = 2; // 750 samples
    h.record[5] = 0;
    h.record[6] = 64;
    const std::vector<float> x = impulse(kImpulseAt + 2000);
    feed_signal(h, &x);
    std::vector<float> y;
    ASSERT_TRUE(h.render(blocks_for(x.size()), &y));
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(y[kImpulseAt + 750 + k], 0.5 * std::pow(0.5, k), 1e-4) << k;
    // Damping 127 stops at 0.985: the echo still comes through.
    FxHarness full(kDelay);
    full.record[3] = 127;
    full.record[4] = 2;
    full.record[6] = 127;
    feed_signal(full, &x);
    y.clear();
    ASSERT_TRUE(full.render(blocks_for(x.size()), &y));
    EXPECT_NEAR(y[kImpulseAt + 750], 0.015, 1e-4);
}

TEST(DelayEffects, SyncTimeMeasuresTheDivisionOnTheClock)
{
    struct Step
    {
        uint8_t division;
        uint32_t ticks;  // clock at the block
        int blocks;      // blocks counted before it
        float expected;  // seconds after the measurement
    };
    const Step cases[] = {
        {6, 24, 600, 0.6f},    // a quarter in 600 ms
        {6, 23, 600, 0.5f},    // the division has not passed yet: unchanged
        {3, 96, 1500, 1.0f},   // longer than a second: limited
        {14, 1000, 600, 0.5f}, // a byte that names no division leaves it
        {13, 0, 600, 0.5f},    // a stopped clock keeps the time
        {6, 0xFFFFFFF0u, 7, 0.007f}, // a clock that jumped back is a large step
        {6, 24, 0, 0.5f},      // no block counted yet
    };
    for (const Step& c : cases)
    {
        synth_dsp_sync_time_t t{0, 0, 0.5f};
        for (int b = 0; b < c.blocks; ++b)
            synth_dsp_sync_time_count(&t);
        synth_dsp_sync_time_measure(&t, c.division, c.ticks, 0.0f);
        EXPECT_FLOAT_EQ(t.seconds, c.expected) << "division " << (int) c.division << " ticks " << c.ticks;
    }
}

TEST(DelayEffects, SyncTimeStartsFromTheTickLengthAndMeasuresWholeTicks)
{
    struct Case
    {
        uint8_t division;
        float tick_blocks; // of the running clock; 0 not known
        float start;       // seconds from the first block
    };
    const Case cases[] = {
        {8, 20.833334f, 0.25f},         // 120 BPM, an eighth: 250 blocks
        {8, 19.230770f, 0.231f},        // 130 BPM, an eighth: 230.77 blocks, as a measurement finds it most
        {3, 20.833334f, 1.0f},          // longer than a second: limited
        {13, 0.01f, 0.001f},            // never shorter than a block
        {6, 0.0f, 0.5f},                // no tick length: 0.5 s until measured
        {14, 20.833334f, 0.5f},         // no division
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "division " << (int) c.division << " tick " << c.tick_blocks);
        synth_dsp_sync_time_t t{0, 0, 0.5f};
        const uint32_t at = 1234; // the clock when the effect is built, inside a tick
        synth_dsp_sync_time_measure(&t, c.division, at, c.tick_blocks);
        EXPECT_FLOAT_EQ(t.seconds, c.start);
        if (c.tick_blocks <= 0.0f || c.division > 13)
            continue;
        // The part of a tick left at the start is not measured: counting
        // starts on the next tick, and the division then measures whole.
        const uint32_t ticks = synth_dsp_tempo_division_table[c.division];
        uint32_t clock = at;
        for (int b = 0; b < 5; ++b)
        {
            synth_dsp_sync_time_count(&t);
            synth_dsp_sync_time_measure(&t, c.division, clock, c.tick_blocks);
        }
        ++clock; // the next tick
        for (int period = 0; period < 3; ++period)
        {
            for (uint32_t k = 0; k < ticks; ++k)
            {
                for (int b = 0; b < 7; ++b)
                {
                    synth_dsp_sync_time_measure(&t, c.division, clock, c.tick_blocks);
                    EXPECT_FLOAT_EQ(t.seconds, period == 0 ? c.start : std::min(1.0f, 0.007f * (float) ticks));
                    synth_dsp_sync_time_count(&t);
                }
                ++clock;
            }
        }
    }
}

TEST(DelayEffects, SyncDelayPlaysTheMeasuredTime)
{
    // 75 BPM: 24 ticks every 800 blocks. Until the first quarter has passed
    // the delay plays 0.5 s, then 0.8 s (the length glides there with a time
    // constant of some 7,000 samples).
    FxHarness h(kDelaySync);
    h.record[3] = 127;
    h.record[4] = 6;
    h.record[5] = 0;
    h.record[6] = 0;
    h.before_block = [&](int block) { h.clock_ticks = (uint32_t) (block * 24 / 800); };
    const size_t at = 800 * SYNTH_BLOCK_SIZE + 110000;
    std::vector<float> x(at + 38500, 0.0f);
    x[at] = 1.0f;
    x[kImpulseAt] = 1.0f;
    feed_signal(h, &x);
    std::vector<float> y;
    ASSERT_TRUE(h.render(blocks_for(x.size()), &y));
    EXPECT_NEAR(y[kImpulseAt + 24000], 1.0, 1e-4);
    // A single-precision smoother stalls once its step falls below half a
    // unit in the last place: after a change of time the length rests within
    // about 14 samples of its target.
    double sum = 0.0, weighted = 0.0;
    for (size_t i = at + 38000; i < y.size(); ++i)
    {
        sum += y[i];
        weighted += y[i] * (double) (i - at);
    }
    EXPECT_NEAR(sum, 1.0, 1e-3);
    EXPECT_NEAR(weighted / sum, 38400.0, 14.0);

    // Built knowing the clock's tick length, it plays 0.8 s from the first block.
    FxHarness known(kDelaySync);
    known.record[3] = 127;
    known.record[4] = 6;
    known.record[5] = 0;
    known.record[6] = 0;
    known.tick_blocks = 800.0f / 24.0f;
    known.before_block = [&](int block) { known.clock_ticks = (uint32_t) (block * 24 / 800); };
    std::vector<float> first(kImpulseAt + 38500, 0.0f);
    first[kImpulseAt] = 1.0f;
    feed_signal(known, &first);
    y.clear();
    ASSERT_TRUE(known.render(blocks_for(first.size()), &y));
    EXPECT_NEAR(y[kImpulseAt + 38400], 1.0, 1e-4);
    EXPECT_NEAR(y[kImpulseAt + 24000], 0.0, 1e-6);
}

TEST(PingPongDelays, EchoesAlternateBetweenTheBuses)
{
    struct Case
    {
        uint8_t balance;
        double main_send, aux_send; // of an impulse on each bus
    };
    const Case cases[] = {{64, 1.0, 1.0}, {127, 0.0, 1.0}, {0, 1.0, 0.0}, {96, 0.5, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "balance " << (int) c.balance);
        // An impulse on main, and a later one on aux.
        FxHarness h(kPingPong);
        h.record[2] = 127;
        h.record[3] = c.balance;
        h.record[4] = 8; // 3,000 samples
        h.record[5] = 64; // loop gain 0.25
        h.record[6] = 0;
        const size_t D = 3000, later = kImpulseAt + 20000;
        std::vector<float> m(later + 4 * D, 0.0f), a(m.size(), 0.0f);
        m[kImpulseAt] = 1.0f;
        a[later] = 1.0f;
        feed_signal(h, &m, &a);
        std::vector<float> ym, ya;
        ASSERT_TRUE(h.render(blocks_for(m.size()), &ym, &ya));
        for (int k = 1; k <= 3; ++k)
        {
            const double g = std::pow(0.25, k - 1);
            // Odd echoes on the bus the impulse came in on, even ones on the other.
            const std::vector<float>& same_m = k % 2 ? ym : ya;
            const std::vector<float>& other_m = k % 2 ? ya : ym;
            EXPECT_NEAR(same_m[kImpulseAt + k * D], c.main_send * g, 1e-4) << "main echo " << k;
            EXPECT_NEAR(other_m[kImpulseAt + k * D], 0.0, 1e-6) << "main echo " << k;
            const std::vector<float>& same_a = k % 2 ? ya : ym;
            EXPECT_NEAR(same_a[later + k * D], c.aux_send * g, 1e-4) << "aux echo " << k;
        }
    }
}

TEST(PingPongDelays, ShortestAndLongestTimes)
{
    for (auto [time, delay] : {std::pair<uint8_t, size_t>{0, 48}, {127, 48000}})
    {
        FxHarness h(kPingPong);
        h.record[2] = 127;
        h.record[4] = time;
        h.record[5] = 0;
        h.record[6] = 0;
        const std::vector<float> x = impulse(kImpulseAt + delay + 100);
        feed_signal(h, &x);
        std::vector<float> ym;
        ASSERT_TRUE(h.render(blocks_for(x.size()), &ym));
        EXPECT_NEAR(ym[kImpulseAt + delay], 1.0, 1e-4) << "time " << (int) time;
        EXPECT_NEAR(ym[kImpulseAt + delay - 1], 0.0, 1e-4) << "time " << (int) time;
    }
}

} // namespace

namespace {

TEST(DelayEffects, SendAndMixRampFromZero)
{
    // An impulse on the first sample of a new delay: its echo 48 samples on
    // carries the send gain of sample 0 times the mix of sample 48, both
    // rising from 0 as 1 - c^(n + 1). The ping-pong sends use c^2.
    struct Case
    {
        uint8_t type;
        int dry_wet;
        double send_coefficient;
    };
    const Case cases[] = {{kDelay, 3, 0.99856144}, {kPingPong, 2, 0.99712497}};
    for (const Case& c : cases)
    {
        FxHarness h(c.type);
        h.record[c.dry_wet] = 127;
        h.record[4] = 0;
        h.record[5] = 0;
        h.record[6] = 0;
        std::vector<float> x(480, 0.0f);
        x[0] = 1.0f;
        feed_signal(h, &x);
        std::vector<float> y;
        ASSERT_TRUE(h.render(10, &y));
        const double expected = (1.0 - c.send_coefficient) * (1.0 - std::pow(0.99856144, 49));
        EXPECT_NEAR(y[48], expected, 1e-7) << "type " << (int) c.type;
        EXPECT_NEAR(y[0], 1.0 - (1.0 - 0.99856144), 1e-6) << "type " << (int) c.type; // the dry impulse
    }
}

// How long each effect can still bring back what it heard, from its bytes:
// the delay time (twice that for the ping-pong delays, whose echo returns to
// its bus through both lines), whole lines where the time is measured or
// fixed, none for effects that only ring on (reverb, resonators, filters).
TEST(EffectMemory, EachClassFromItsBytes)
{
    struct Case
    {
        uint8_t type;
        int byte, value; // byte -1: the record as it stands (zeros)
        uint32_t ms;
    };
    const Case cases[] = {
        {kDelay, 4, 32, 250},      {kDelay, 4, 64, 500},       {kDelay, 4, 127, 1000},
        {kDelay, 4, 0, 1},         {kDelaySync, 4, 6, 1000},   {kPingPong, 4, 64, 1000},
        {kPingPong, 4, 127, 2000}, {33, 4, 6, 2000},           {27, 5, 64, 1020},
        {27, 5, 127, 2000},        {35, -1, 0, 1043},          {25, -1, 0, 27},
        {5, -1, 0, 171},           {34, -1, 0, 0},             {1, -1, 0, 0},
        {7, -1, 0, 0},             {0, -1, 0, 0},              {200, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        uint8_t record[20] = {};
        record[0] = c.type;
        if (c.byte >= 0)
            record[c.byte] = (uint8_t) c.value;
        EXPECT_EQ(synth_dsp_fx_memory_ms(c.type, record), c.ms) << (int) c.type << " " << c.value;
    }
    // A patch's memory adds its slots': an echo of an echo comes after both.
    uint8_t patch[SYNTH_LIVE_PATCH_SIZE] = {};
    const int fx = 188, stride = 20;
    patch[fx] = kDelay;
    patch[fx + 4] = 64;
    patch[fx + 3 * stride] = kPingPong;
    patch[fx + 3 * stride + 4] = 32;
    patch[fx + 4 * stride] = 34;
    EXPECT_EQ(synth_voice_fx_memory_ms(patch), 500u + 500u);
}

} // namespace
