// Gate, trigger and arithmetic modulators: combinators, delays counted in
// blocks, counters and ramps; sample-and-hold, comparator hysteresis, range
// operations, interpolation and calculation with the constant and random
// sources.
#include "dsp/mod/arithmetic.h"
#include "dsp/mod/gates.h"
#include "base/tables.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using norva::test::ModHarness;

constexpr uint8_t kGateComb = 28, kTrigComb = 29, kGate2Trig = 30, kGateDelay = 31, kTrigDelay = 32, kImpulse = 33,
                  kCount = 34, kTime = 35, kDelay = 36, kLatch = 37, kMin = 38, kMax = 39, kCompare = 40,
                  kClamp = 41, kWrap = 42, kFold = 43, kLerp = 44, kMorph = 45, kCalculate = 46;
constexpr int kGate1 = SYNTH_GATE_CHANNEL_1, kTrig1 = SYNTH_TRIGGER_CHANNEL_1;
constexpr uint8_t kIn = SYNTH_SOURCE_CONTROL_A;

TEST(GateModulators, LogicTable)
{
    // a, x: 00 01 10 11
    const char* expected[9] = {"0101", "0111", "0001", "0110", "1101", "1000", "1110", "1001", "0010"};
    for (uint8_t op = 0; op < 9; ++op)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(synth_dsp_mod_logic(op, i & 2, i & 1), expected[op][i] == '1') << (int) op << " " << i;
    EXPECT_EQ(synth_dsp_mod_logic(9, true, false), false); // others replace
}

TEST(GateModulators, GateCombinator)
{
    ModHarness h(kGateComb);
    h.record[1] = 2;
    h.gates[kGate1 + 1] = 1;
    ASSERT_TRUE(h.render_block()); // all inputs 0: the channel's own state
    EXPECT_EQ(h.out(), 1.0f);
    EXPECT_EQ(h.gates[kGate1 + 1], 1);
    // (channel = controller) AND arp, then XOR hold pedal.
    h.record[2] = 0, h.record[3] = SYNTH_GATE_CONTROLLER;
    h.record[4] = 2, h.record[5] = SYNTH_GATE_ARP;
    h.record[6] = 3, h.record[7] = SYNTH_GATE_HOLD_PEDAL;
    struct Case
    {
        uint8_t controller, arp, pedal, expected;
    };
    for (const Case& c : {Case{1, 1, 0, 1}, Case{1, 0, 0, 0}, Case{1, 0, 1, 1}, Case{1, 1, 1, 0}, Case{0, 1, 0, 0}})
    {
        h.gates[SYNTH_GATE_CONTROLLER] = c.controller;
        h.gates[SYNTH_GATE_ARP] = c.arp;
        h.gates[SYNTH_GATE_HOLD_PEDAL] = c.pedal;
        ASSERT_TRUE(h.render_block());
        EXPECT_EQ(h.gates[kGate1 + 1], c.expected);
        EXPECT_EQ(h.out(), (float) c.expected);
    }
    h.record[1] = 5; // no channel
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(h.out(), 0.0f);
}

TEST(GateModulators, TriggerCombinatorAndPulse)
{
    // AND of two triggers firing in different blocks never fires, and clears
    // a flag a lower modulator raised on the output channel.
    ModHarness h(kTrigComb);
    h.record[1] = 1;
    h.record[2] = 0, h.record[3] = SYNTH_TRIGGER_MONO;
    h.record[4] = 2, h.record[5] = SYNTH_TRIGGER_LEGATO;
    std::vector<float> y;
    h.before_block = [&](int b) {
        h.triggers[SYNTH_TRIGGER_MONO] = b % 2 == 0;
        h.triggers[SYNTH_TRIGGER_LEGATO] = b % 2 == 1;
        h.triggers[kTrig1] = 1;
    };
    for (int b = 0; b < 6; ++b)
    {
        ASSERT_TRUE(h.render_block());
        EXPECT_EQ(h.triggers[kTrig1], 0);
        EXPECT_EQ(h.out(), 0.0f);
    }
    // Same block: fires; the display pulse then decays.
    h.before_block = [&](int b) { h.triggers[SYNTH_TRIGGER_MONO] = h.triggers[SYNTH_TRIGGER_LEGATO] = b == 6; };
    ASSERT_TRUE(h.render(3, &y));
    EXPECT_EQ(h.triggers[kTrig1], 0);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_FLOAT_EQ(y[2], 0.9727385f * 0.9727385f);
}

TEST(GateModulators, GateToTriggerEdges)
{
    ModHarness h(kGate2Trig);
    h.record[2] = 1;
    h.record[3] = 2;
    const uint8_t gate[] = {0, 1, 1, 1, 0, 0, 1};
    std::string rising, falling;
    h.before_block = [&](int b) { h.gates[SYNTH_GATE_CONTROLLER] = gate[b]; };
    for (int b = 0; b < 7; ++b)
    {
        ASSERT_TRUE(h.render_block());
        rising += h.triggers[kTrig1] ? '1' : '0';
        falling += h.triggers[kTrig1 + 1] ? '1' : '0';
    }
    EXPECT_EQ(rising, "0100001");
    EXPECT_EQ(falling, "0000100");
}

TEST(GateModulators, DelaysCountBlocks)
{
    struct Case
    {
        uint8_t type, time;
        int blocks;
    };
    const Case cases[] = {{kGateDelay, 0, 1},   {kGateDelay, 127, 1000}, {kGateDelay, 64, 500},
                          {kTrigDelay, 0, 1},   {kTrigDelay, 127, 1000}, {kTrigDelay, 1, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (int) c.type << " " << (int) c.time);
        ModHarness h(c.type);
        h.record[1] = 1;
        h.record[2] = c.time;
        const bool gate = c.type == kGateDelay;
        int seen = -1, count = 0;
        h.before_block = [&](int b) {
            if (gate)
                h.gates[kGate1] = b >= 10 && b < 15;
            else
                h.triggers[kTrig1] = b == 10;
        };
        for (int b = 0; b < 1100; ++b)
        {
            ASSERT_TRUE(h.render_block());
            const bool on = gate ? h.gates[kGate1] != 0 : h.triggers[kTrig1] != 0;
            EXPECT_EQ(h.out() == 1.0f, on);
            if (on && seen < 0)
                seen = b;
            count += on;
        }
        EXPECT_EQ(seen - 10, c.blocks);
        EXPECT_EQ(count, gate ? 5 : 1);
    }
}

TEST(GateModulators, ImpulseCountAndTime)
{
    {
        // Fall 0: the input in the firing blocks only.
        ModHarness h(kImpulse);
        h.record[1] = kIn;
        h.sources[kIn] = 0.7f;
        std::vector<float> y;
        h.before_block = [&](int b) { h.triggers[SYNTH_TRIGGER_MONO] = b == 2 || b == 3; };
        ASSERT_TRUE(h.render(6, &y));
        EXPECT_EQ(y, (std::vector<float>{0, 0, 0.7f, 0.7f, 0, 0}));
    }
    {
        // Steps 4 with wrap: 0, 1/3, 2/3, 1, then 0 and the end trigger on the fourth.
        ModHarness h(kCount);
        h.record[2] = 4;
        h.record[5] = 3;
        h.before_block = [&](int) { h.triggers[SYNTH_TRIGGER_MONO] = 1; };
        const float expected[] = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 0.0f, 1.0f / 3.0f};
        for (int b = 0; b < 5; ++b)
        {
            ASSERT_TRUE(h.render_block());
            EXPECT_FLOAT_EQ(h.out(), expected[b]) << b;
            EXPECT_EQ(h.triggers[kTrig1 + 2], b == 3) << b;
        }
        h.record[3] = 0; // no wrap: keeps rising
        ASSERT_TRUE(h.render(6));
        EXPECT_GT(h.out(), 2.0f);
    }
    {
        // The ramp starts at creation and ends once per run.
        ModHarness h(kTime);
        h.record[2] = 64;
        h.record[3] = 1;
        int fired = 0, end = -1;
        h.before_block = [&](int b) { h.triggers[SYNTH_TRIGGER_MONO] = b == 1000; };
        for (int b = 0; b < 2000; ++b)
        {
            ASSERT_TRUE(h.render_block());
            if (h.triggers[kTrig1])
            {
                ++fired;
                if (end < 0)
                    end = b;
            }
        }
        EXPECT_EQ(fired, 2);
        EXPECT_NEAR(end, 1.0 / synth_dsp_envelope_time_table[128], 2.0);
    }
}

TEST(ArithmeticModulators, DelayLine)
{
    // Delays of 1, 1000 and 15.625 blocks (interpolated).
    for (auto [time, blocks] : {std::pair<uint8_t, float>{0, 1.0f}, {127, 1000.0f}, {2, 15.625f}})
    {
        ModHarness h(kDelay);
        h.record[1] = kIn;
        h.record[2] = time;
        std::vector<float> y;
        h.before_block = [&](int b) { h.sources[kIn] = (float) b; };
        ASSERT_TRUE(h.render(1100, &y));
        EXPECT_EQ(y[(size_t) blocks - 1], 0.0f); // the ring starts empty
        EXPECT_FLOAT_EQ(y[1050], 1050.0f - blocks) << (int) time;
    }
}

TEST(ArithmeticModulators, HoldsAndRandomSource)
{
    // Latched from the random source: the value of the trigger block held.
    struct Case
    {
        uint8_t type;
        std::vector<float> expected;
    };
    const float in[] = {0.5f, -0.2f, 0.3f, -0.6f, 0.9f, 0.1f};
    const bool trig[] = {0, 1, 0, 0, 1, 0};
    const Case cases[] = {{kLatch, {0, -0.2f, -0.2f, -0.2f, 0.9f, 0.9f}},
                          {kMin, {0, -0.2f, -0.2f, -0.6f, 0.9f, 0.1f}},
                          {kMax, {0.5f, -0.2f, 0.3f, 0.3f, 0.9f, 0.9f}}};
    for (const Case& c : cases)
    {
        ModHarness h(c.type);
        h.record[1] = SYNTH_SOURCE_RANDOM;
        std::vector<float> y;
        h.before_block = [&](int b) {
            h.sources[SYNTH_SOURCE_RANDOM] = in[b];
            h.triggers[SYNTH_TRIGGER_MONO] = trig[b];
        };
        ASSERT_TRUE(h.render(6, &y));
        EXPECT_EQ(y, c.expected) << (int) c.type;
    }
}

TEST(ArithmeticModulators, CompareHysteresisAndGate)
{
    ModHarness h(kCompare);
    h.record[1] = kIn;
    h.record[4] = 1;
    h.record[5] = 1; // OR into the channel
    h.record[6] = 1;
    h.record[7] = 2;
    struct Step
    {
        float x;
        float out;
        int high, low;
    };
    // Band 57/128 = 0.4453 .. 70/128 = 0.5469.
    const Step steps[] = {{0.5f, 0, 0, 0}, {0.55f, 1, 1, 0}, {0.5f, 1, 0, 0},
                          {0.45f, 1, 0, 0}, {0.44f, 0, 0, 1}, {0.5f, 0, 0, 0}};
    for (const Step& s : steps)
    {
        h.sources[kIn] = s.x;
        h.gates[kGate1] = 0;
        ASSERT_TRUE(h.render_block());
        EXPECT_EQ(h.out(), s.out) << s.x;
        EXPECT_EQ(h.gates[kGate1], s.out) << s.x;
        EXPECT_EQ(h.triggers[kTrig1], s.high) << s.x;
        EXPECT_EQ(h.triggers[kTrig1 + 1], s.low) << s.x;
    }
    h.gates[kGate1] = 1; // OR keeps an open channel open
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(h.gates[kGate1], 1);
}

TEST(ArithmeticModulators, RangeOperations)
{
    struct Case
    {
        float x;
        uint8_t min, max;
        float clamp, wrap, fold;
    };
    const Case cases[] = {
        {0.3f, 0, 0, 0.0f, 0.3f, 0.3f},            // defaults: clamp to 0, the others pass
        {1.25f, 0, 127, 1.0f, 0.25f, 0.75f},
        {-0.25f, 0, 127, 0.0f, 0.75f, 0.25f},
        {2.25f, 0, 127, 1.0f, 0.25f, 0.25f},
        {0.25f, 127, 0, 0.75f, 0.75f, 0.75f},     // bounds the wrong way round mirror first
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << " " << (int) c.min << " " << (int) c.max);
        const uint8_t types[3] = {kClamp, kWrap, kFold};
        const float expected[3] = {c.clamp, c.wrap, c.fold};
        for (int k = 0; k < 3; ++k)
        {
            ModHarness h(types[k]);
            h.record[1] = kIn;
            h.record[2] = c.min;
            h.record[3] = c.max;
            h.sources[kIn] = c.x;
            ASSERT_TRUE(h.render_block());
            EXPECT_NEAR(h.out(), expected[k], 1e-6) << k;
        }
    }
    // Far outside the range: still inside it.
    for (int kind : {1, 2})
        for (float x : {1e30f, -3e38f, 1e7f + 0.5f})
        {
            const float v = synth_dsp_mod_range(kind, x, 3.0f, 90.0f);
            EXPECT_TRUE(v >= 3.0f / 127.0f && v <= 90.0f / 127.0f) << kind << " " << x << " " << v;
        }
}

TEST(ArithmeticModulators, LerpMorphAndCalculate)
{
    {
        ModHarness h(kLerp);
        h.record[1] = SYNTH_SOURCE_CONSTANT;
        h.record[2] = kIn;
        h.record[3] = SYNTH_SOURCE_CONTROL_A + 1;
        h.sources[kIn] = -1.0f;
        h.sources[SYNTH_SOURCE_CONTROL_A + 1] = 1.5f; // not limited
        ASSERT_TRUE(h.render_block());
        EXPECT_FLOAT_EQ(h.out(), 1.0f + (-2.0f) * 1.5f);
    }
    {
        // P1 = P2 = 64: P1 = 0.49, P2 = 0.5.
        const float v[4] = {-1.0f, 0.0f, 0.5f, 1.0f};
        EXPECT_NEAR(synth_dsp_mod_morph_value(0.5f, 0.5f, v, 0.245f), -0.5f, 1e-5);
        EXPECT_NEAR(synth_dsp_mod_morph_value(0.5f, 0.5f, v, 0.495f), 0.25f, 1e-4);
        EXPECT_NEAR(synth_dsp_mod_morph_value(0.5f, 0.5f, v, 0.75f), 0.75f, 1e-5);
        EXPECT_NEAR(synth_dsp_mod_morph_value(0.8f, 0.2f, v, 0.2f), 0.0f, 1e-6); // V1 at the lower position
        EXPECT_NEAR(synth_dsp_mod_morph_value(0.25f, 0.75f, v, 1.5f), 2.0f, 1e-5); // extrapolates
        ModHarness h(kMorph); // defaults, at t = 1: the end value
        h.record[3] = SYNTH_SOURCE_CONSTANT;
        ASSERT_TRUE(h.render_block());
        EXPECT_FLOAT_EQ(h.out(), 1.0f);
    }
    struct Case
    {
        uint8_t op1, op2, op3;
        float a, b, c, d, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 1, 1, 1, 1.0f},          // 4 limited to 1
        {1, 2, 0, 0.5f, 0.25f, 2.0f, -0.1f, 0.4f},
        {3, 4, 9, 0.5f, -0.5f, 0.2f, 0.9f, 0.2f}, // min, max, unchanged
        {1, 1, 1, -0.5f, 0.5f, 0.5f, 0.5f, -1.0f},
    };
    for (const Case& c : cases)
    {
        ModHarness h(kCalculate);
        h.record[1] = SYNTH_SOURCE_CONTROL_A;
        h.record[3] = SYNTH_SOURCE_CONTROL_A + 1;
        h.record[5] = SYNTH_SOURCE_CONTROL_A + 2;
        h.record[7] = SYNTH_SOURCE_CONTROL_A + 3;
        h.record[2] = c.op1, h.record[4] = c.op2, h.record[6] = c.op3;
        h.sources[SYNTH_SOURCE_CONTROL_A] = c.a;
        h.sources[SYNTH_SOURCE_CONTROL_A + 1] = c.b;
        h.sources[SYNTH_SOURCE_CONTROL_A + 2] = c.c;
        h.sources[SYNTH_SOURCE_CONTROL_A + 3] = c.d;
        ASSERT_TRUE(h.render_block());
        EXPECT_NEAR(h.out(), c.expected, 1e-6);
    }
    // Constant source on all four inputs, all "Add": 4.0 limited to 1.0.
    ModHarness h(kCalculate);
    for (int k : {1, 3, 5, 7})
        h.record[k] = SYNTH_SOURCE_CONSTANT;
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(h.out(), 1.0f);
}

} // namespace
