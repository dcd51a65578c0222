// Audio followers: the envelope follower's steady level, rise and fall
// times, the timbre follower's response to brightness, and the drum
// trigger's onsets.
#include "dsp/mod/followers.h"
#include "base/tables.h"
#include "support/fnv_hash.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using norva::test::ModHarness;

constexpr uint8_t kEnvelope = 10, kTimbre = 11, kDrum = 12;

// Fills input_left with a sine of amplitude a at f Hz, continuing from block b.
void sine(ModHarness& h, int b, double f, float a)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        h.input_left[n] = a * (float) std::sin(2.0 * M_PI * f * (double) (b * SYNTH_BLOCK_SIZE + n) / 48000.0);
}

TEST(Followers, InputByteFiveOrMoreOutputsZeroAndKeepsState)
{
    for (uint8_t type : {kEnvelope, kTimbre, kDrum})
    {
        SCOPED_TRACE((int) type);
        ModHarness h(type);
        h.record[1] = SYNTH_AUDIO_INPUT_LEFT;
        h.before_block = [&](int b) { sine(h, b, 3000.0, b < 50 || b % 20 ? 0.0f : 0.8f); };
        ASSERT_TRUE(h.render(100));
        h.record[1] = 5;
        std::vector<float> y;
        ASSERT_TRUE(h.render(10, &y));
        for (float v : y)
            EXPECT_EQ(v, 0.0f);
    }
    // The 48th roots of the glide table's own entries.
    EXPECT_NEAR(synth_dsp_mod_follower_sample_coef(1.0f), 0.9553220f, 2e-5);
    EXPECT_NEAR(synth_dsp_mod_follower_sample_coef(64.0f), 0.99943328f, 5e-7);
    EXPECT_EQ(synth_dsp_mod_follower_sample_coef(0.0f), 0.0f);
}

TEST(Followers, EnvelopeFollowerLevelRiseAndFall)
{
    // A steady |x| = 0.25 settles at sqrt = 0.5; floor 6 and gain 32 give
    // (0.5 - 0.0468281) / (1 - 0.0468281).
    {
        ModHarness h(kEnvelope);
        h.record[1] = SYNTH_AUDIO_INPUT_LEFT;
        for (float& x : h.input_left)
            x = -0.25f;
        ASSERT_TRUE(h.render(2));
        EXPECT_NEAR(h.out(), (0.5 - 6 * 0.0078046876) / (1 - 6 * 0.0078046876), 1e-5); // rise 0: at once
        h.record[4] = 127;                                                               // floor 0.999
        h.record[5] = 127;                                                               // gain 4
        ASSERT_TRUE(h.render(1));
        EXPECT_EQ(h.out(), 0.0f);
    }
    // Fall time: from 0.5 to a thousandth in the smoothing time of the byte.
    for (uint8_t fall : {40, 95})
    {
        SCOPED_TRACE((int) fall);
        ModHarness h(kEnvelope);
        h.record[1] = SYNTH_AUDIO_INPUT_LEFT;
        h.record[3] = fall;
        h.record[4] = 0;
        for (float& x : h.input_left)
            x = 0.25f;
        ASSERT_TRUE(h.render(2));
        EXPECT_NEAR(h.out(), 0.5f, 1e-6);
        for (float& x : h.input_left)
            x = 0.0f;
        int blocks = 0;
        while (h.out() > 0.5f / 1000.0f && blocks < 20000)
        {
            ASSERT_TRUE(h.render_block());
            ++blocks;
        }
        const double expected = synth_dsp_table_lerp(synth_dsp_smoothing_time_table, fall / 128.0f * 127.0f);
        EXPECT_NEAR(blocks, expected, expected * 0.02 + 1.0);
    }
}

TEST(Followers, TimbreFollowerRisesWithBrightness)
{
    auto level = [](double f) {
        ModHarness h(kTimbre);
        h.record[1] = SYNTH_AUDIO_INPUT_LEFT;
        h.record[5] = 1; // gain 1/32: no clipping at the top
        h.before_block = [&](int b) { sine(h, b, f, 0.5f); };
        EXPECT_TRUE(h.render(600));
        return h.out();
    };
    float previous = 0.0f;
    for (double f : {100.0, 200.0, 400.0, 700.0, 1000.0})
    {
        const float v = level(f);
        EXPECT_GT(v, previous) << f;
        previous = v;
    }
    EXPECT_LT(level(100.0), 0.01f * level(1000.0));
}

TEST(Followers, DrumTriggerFiresOnOnsetsOnly)
{
    // Silence: no output. Bursts of 5 blocks every 200 blocks fire in the
    // blocks where the detection rises, outputting 0.0 there; a steady tone
    // from block 1400 fires at its onset only.
    ModHarness h(kDrum);
    h.record[1] = SYNTH_AUDIO_INPUT_LEFT;
    h.record[4] = 0;
    h.record[6] = 2;
    h.before_block = [&](int b) {
        const bool burst = b >= 200 && b < 1000 && b % 200 < 5;
        sine(h, b, 120.0, b >= 1400 ? 0.5f : burst ? 0.9f : 0.0f);
    };
    std::vector<int> fired;
    for (int b = 0; b < 2400; ++b)
    {
        ASSERT_TRUE(h.render_block());
        if (b < 200)
        {
            EXPECT_EQ(h.out(), 0.0f);
        }
        if (h.triggers[SYNTH_TRIGGER_CHANNEL_1 + 1])
        {
            fired.push_back(b);
            EXPECT_EQ(h.out(), 0.0f) << b;
        }
    }
    for (int onset : {200, 400, 600, 800, 1400})
        EXPECT_TRUE(std::find(fired.begin(), fired.end(), onset) != fired.end()
                    || std::find(fired.begin(), fired.end(), onset + 1) != fired.end()) << onset;
    for (int b : fired)
        EXPECT_TRUE((b < 1000 && b % 200 < 5) || (b >= 1400 && b < 1420)) << b;
}

// A naive sawtooth of amplitude a at f Hz, continuing from block b.
void saw(ModHarness& h, int b, double f, float a)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const double phase = f * (double) (b * SYNTH_BLOCK_SIZE + n) / 48000.0;
        h.input_left[n] = a * (float) (2.0 * (phase - std::floor(phase)) - 1.0);
    }
}

// Triggers of a drum trigger at gain byte `gain` over `blocks` blocks of the
// input `level(b)` (a 440 Hz saw's amplitude), counted from block `from`.
int drumTriggers(uint8_t gain, int blocks, int from, float (*level)(int))
{
    ModHarness h(kDrum);
    h.record[1] = SYNTH_AUDIO_INPUT_LEFT;
    h.record[5] = gain;
    h.record[6] = 2;
    h.before_block = [&](int b) { saw(h, b, 440.0, level(b)); };
    int count = 0;
    for (int b = 0; b < blocks; ++b)
    {
        EXPECT_TRUE(h.render_block());
        if (b >= from && h.triggers[SYNTH_TRIGGER_CHANNEL_1 + 1])
            ++count;
    }
    return count;
}

// Steady tones and slow swells fire nothing (their detection value wanders by
// float steps or climbs slowly); a hit fires exactly once.
TEST(Followers, DrumTriggerFiresOncePerHitAndNeverOnSteadyTones)
{
    int steady = 0, onsets = 0;
    for (int gain = 1; gain <= 32; ++gain)
    {
        steady += drumTriggers((uint8_t) gain, 2000 + 100, 100, [](int) { return 0.8f; });
        onsets += drumTriggers((uint8_t) gain, 100, 0, [](int) { return 0.8f; });
    }
    EXPECT_EQ(steady, 0) << "2 s of a steady saw at gains 1..32";
    EXPECT_LE(onsets, 32) << "at most the onset itself";
    int swell = 0;
    for (int gain = 1; gain <= 32; ++gain)
        swell += drumTriggers((uint8_t) gain, 300, 0, [](int b) { return 0.8f * (float) b / 300.0f; });
    EXPECT_EQ(swell, 0) << "a crescendo over 300 blocks";
    // Ten hits of 20 ms, one every 200 ms, at gains that do not hold the
    // output at its limit between hits.
    for (int gain : { 8, 16, 32, 48 })
    {
        const int hits = drumTriggers((uint8_t) gain, 2000, 0, [](int b) { return b % 200 < 20 ? 0.8f : 0.0f; });
        EXPECT_EQ(hits, 10) << "gain " << gain;
        std::printf("[ drum ] gain %3d: %d triggers for 10 hits\n", gain, hits);
    }
    std::printf("[ drum ] steady saw, gains 1..32, 2 s each: %d triggers; 300-block swells: %d\n", steady, swell);
}

// Output fingerprints of the three followers over several settings and
// inputs: silence first (the state at rest), noise bursts and tones at
// changing levels, silence again, on a listening input and on a silent one.
// The expected hashes are the classes' output as it stood before their
// silent blocks were skipped (printed by this test with
// NORVA_FINGERPRINT_PRINT=1), so any change to an output bit shows here.
TEST(Followers, OutputsBitForBit)
{
    struct Case
    {
        uint8_t type;
        uint8_t input;
        uint8_t bytes; // 0: catalogue defaults, else bytes 2..6 at this value
        uint64_t expected;
    };
    const Case cases[] = {
        {kEnvelope, SYNTH_AUDIO_INPUT_LEFT, 0, 0xc2b05ed5d003b191ull},
        {kEnvelope, SYNTH_AUDIO_INPUT_LEFT, 40, 0x0775836cec2e23a9ull},
        {kEnvelope, SYNTH_AUDIO_INPUT_LEFT, 1, 0x20e8feed284f7f28ull},
        {kEnvelope, 0, 0, 0x89290f58593c8ea5ull},
        {kTimbre, SYNTH_AUDIO_INPUT_LEFT, 0, 0xd3f438a239049fb5ull},
        {kTimbre, SYNTH_AUDIO_INPUT_LEFT, 127, 0xa27508d6a1731d3full},
        {kTimbre, SYNTH_AUDIO_INPUT_LEFT, 1, 0xa139b4b790a02db8ull},
        {kTimbre, 0, 0, 0x89290f58593c8ea5ull},
        // The drum trigger's rows changed on purpose when an onset came to
        // need a climb of more than 1/64 in a block (steady tones fired).
        {kDrum, SYNTH_AUDIO_INPUT_LEFT, 0, 0x8f808afc8fb7a846ull},
        {kDrum, SYNTH_AUDIO_INPUT_LEFT, 127, 0x874adf19ce949809ull},
        {kDrum, SYNTH_AUDIO_INPUT_LEFT, 1, 0xe884fcb6427082aeull},
        {kDrum, 0, 0, 0x89290f58593c8ea5ull},
    };
    const char* print = std::getenv("NORVA_FINGERPRINT_PRINT");
    for (const Case& k : cases)
    {
        ModHarness h(k.type);
        h.record[1] = k.input;
        if (k.bytes != 0)
            for (int b = 2; b <= 6; ++b)
                h.record[b] = k.bytes;
        uint32_t seed = 99u;
        h.before_block = [&](int b) {
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                seed = seed * 1664525u + 1013904223u;
                const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
                const double t = (double) (b * SYNTH_BLOCK_SIZE + n) / 48000.0;
                const bool burst = b >= 40 && b < 300 && b % 25 < 3;
                const bool tone = (b >= 150 && b < 300) || b >= 500;
                h.input_left[n] = (burst ? 0.9f * noise : 0.0f) +
                                  (tone ? (float) (0.05 * (b % 7) * std::sin(2.0 * M_PI * 3000.0 * t)) : 0.0f);
            }
        };
        std::vector<float> y;
        ASSERT_TRUE(h.render(600, &y));
        const uint64_t got = norva::test::fnv_of_samples(y.data(), y.size(), 0xcbf29ce484222325ull);
        EXPECT_EQ(got, k.expected) << (int) k.type << " " << (int) k.input << " " << (int) k.bytes;
        if (print != nullptr && print[0] == '1')
            std::printf("0x%016" PRIx64 "ull\n", got);
    }
}

} // namespace
