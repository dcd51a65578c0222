// Step, Euclidean and hexadecimal sequencers: patterns, resets, and stored
// step counts out of range.
#include "dsp/mod/sequencers.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using norva::test::ModHarness;

constexpr uint8_t kStep = 7, kEuclid = 8, kHex = 9;
constexpr uint8_t kStepTrigger = SYNTH_TRIGGER_SYNC_1 + 11, kResetTrigger = SYNTH_TRIGGER_LEGATO; // defaults

// Renders one block per character of `events` ('s' step, 'r' reset, 'b'
// both, '.' nothing) and returns the outputs.
std::vector<float> play(ModHarness& h, uint8_t step_trigger, uint8_t reset_trigger, const std::string& events)
{
    std::vector<float> y;
    const int start = h.blocks_rendered();
    h.before_block = [&, start](int b) {
        const char e = events[(size_t) (b - start)];
        h.triggers[step_trigger] = e == 's' || e == 'b';
        h.triggers[reset_trigger] = e == 'r' || e == 'b';
    };
    EXPECT_TRUE(h.render((int) events.size(), &y));
    return y;
}

// Beats (1) and rests (0) of the blocks in which a step fired.
std::string beats(const std::vector<float>& y, const std::string& events)
{
    std::string s;
    for (size_t i = 0; i < y.size(); ++i)
        if (events[i] != '.')
            s += y[i] > 0.5f ? '1' : '0';
    return s;
}

TEST(StepSequencer, StepsResetsAndStepCounts)
{
    struct Case
    {
        uint8_t steps;
        std::string events;
        std::vector<int> expected; // step number played (1-based) per block
    };
    const Case cases[] = {
        {4, ".s.sss", {1, 2, 2, 3, 4, 1}},
        {4, "ssrs", {2, 3, 1, 2}},          // first block: start, then step
        {4, "ssb", {2, 3, 2}},               // reset and step together play step 2
        {1, "sssb", {1, 1, 1, 1}},
        {0, "ssss", {1, 1, 1, 1}},           // a stored 0 plays one step
        {200, std::string(18, 's'), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3}}, // 16
        {17, std::string(17, 's'), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "steps " << (int) c.steps << " " << c.events);
        ModHarness h(kStep);
        h.record[1] = c.steps;
        for (int k = 0; k < 16; ++k)
            h.record[4 + k] = (uint8_t) (8 * k + 4);
        const std::vector<float> y = play(h, kStepTrigger, kResetTrigger, c.events);
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_FLOAT_EQ(y[i], (8.0f * (float) (c.expected[i] - 1) + 4.0f) / 128.0f) << i;
    }
}

TEST(StepSequencer, HeldValueAndShortenedCount)
{
    ModHarness h(kStep);
    h.record[1] = 8;
    for (int k = 0; k < 8; ++k)
        h.record[4 + k] = (uint8_t) (10 * k);
    std::vector<float> y = play(h, kStepTrigger, kResetTrigger, "sssss");
    EXPECT_FLOAT_EQ(y.back(), 50.0f / 128.0f); // step 6
    h.record[4 + 5] = 127;                      // edited while it plays: held until the next step
    h.record[1] = 3;                            // below the index: wraps at the next step
    y = play(h, kStepTrigger, kResetTrigger, ".s");
    EXPECT_FLOAT_EQ(y[0], 50.0f / 128.0f);
    EXPECT_FLOAT_EQ(y[1], 0.0f);
}

TEST(EuclideanSequencer, Patterns)
{
    struct Case
    {
        uint8_t beats, steps, rotation;
        std::string expected;
    };
    const Case cases[] = {
        {80, 13, 0, "1010110110101101"},       // 5 of 8
        {80, 13, 64, "1101101011011010"},      // rotated by 4
        {0, 13, 0, "0000000000000000"},        // never
        {127, 13, 0, "1111111111111111"},      // every step
        {64, 0, 0, "1010"},                     // 1 of 2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ModHarness h(kEuclid);
        h.record[1] = c.beats;
        h.record[2] = c.steps;
        h.record[4] = c.rotation;
        h.record[6] = 1;
        const std::string events(c.expected.size(), 's');
        int fired = 0;
        std::vector<float> y;
        h.before_block = [&](int) { h.triggers[SYNTH_TRIGGER_SYNC_1 + 10] = 1; };
        for (size_t i = 0; i < events.size(); ++i)
        {
            ASSERT_TRUE(h.render_block());
            y.push_back(h.out());
            fired += h.triggers[SYNTH_TRIGGER_CHANNEL_1];
        }
        EXPECT_EQ(beats(y, events), c.expected);
        EXPECT_EQ(fired, (int) std::count(c.expected.begin(), c.expected.end(), '1'));
    }
}

TEST(EuclideanSequencer, SixtyFourStepsHoldAndReset)
{
    // Steps 127: 64 steps; one beat (beats 2) returns after 64 steps.
    ModHarness h(kEuclid);
    h.record[1] = 2;
    h.record[2] = 127;
    std::string events(130, 's');
    events[3] = '.'; // no step: the flag of the last step holds
    std::vector<float> y = play(h, SYNTH_TRIGGER_SYNC_1 + 10, kResetTrigger, events);
    std::vector<int> on;
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] > 0.5f && events[i] == 's')
            on.push_back((int) i);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[1] - on[0], 65); // 64 steps plus the idle block
    EXPECT_EQ(on[2] - on[1], 64);
    // A reset plays the first step, the beat, at once.
    y = play(h, SYNTH_TRIGGER_SYNC_1 + 10, kResetTrigger, "sr");
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 1.0f);
}

TEST(HexSequencer, LengthFromTheNearestFloat)
{
    struct Case
    {
        uint32_t pattern;
        int length;
    };
    const Case cases[] = {{0, 1},           {1, 1},           {2, 2},           {10, 4},          {15, 4},
                          {16, 5},          {0xFFFF, 16},     {0x10000, 17},    {0x80000000u, 32},
                          {0xFFFFFF, 24},   {0xFFFFFFFFu, 33}}; // rounds up to 2^32
    for (const Case& c : cases)
        EXPECT_EQ(synth_dsp_mod_hex_length(c.pattern), c.length) << std::hex << c.pattern;
}

TEST(HexSequencer, PatternsAndReset)
{
    struct Case
    {
        uint8_t digit0, digit1;
        std::string events;
        std::string expected; // output per block
    };
    const Case cases[] = {
        {0, 0, "ssss", "0000"},         // one step that never fires
        {80, 0, "sssss", "10101"},      // 1010: off, on, off, on from bit 0 (a start block plays step 2)
        {80, 0, "ssrs", "1010"},        // a reset plays position 1 at once
        {8, 8, "s.sssss", "0000110"},   // 0x11: bits 0 and 4, five steps; no step holds
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.events);
        ModHarness h(kHex);
        h.record[1] = c.digit0;
        h.record[2] = c.digit1;
        h.record[7] = 3;
        const std::vector<float> y = play(h, SYNTH_TRIGGER_SYNC_1 + 10, SYNTH_TRIGGER_LEGATO, c.events);
        std::string s;
        for (float v : y)
            s += v > 0.5f ? '1' : '0';
        EXPECT_EQ(s, c.expected);
    }
}

} // namespace
