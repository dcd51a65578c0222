// A string at rest (never struck since its reset) plays its blocks the cheap
// way: differentially against the whole core, over generated controls that
// move every block (low keys at the reduced rate, stiff strings whose length
// jitters, dispersion, every position), the state, the random draws and,
// once both are struck, the output stay the same bit for bit.
#include "base/dsp_math.h"
#include "base/random_table.h"
#include "dsp/osc/resonators.h"
#include "engine/resonator_cores.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct String
{
    std::vector<float> ring = std::vector<float>(synth_dsp_string_ring_size);
    std::vector<float> line = std::vector<float>(synth_dsp_string_line_size);
    synth_dsp_string_resonator_state_t st{};
    String() { synth_dsp_string_resonator_reset(&st, ring.data(), line.data()); }
};

struct Controls
{
    float a, structure, brightness, sustain, position;
};

bool same_bits(const void* x, const void* y, size_t n) { return std::memcmp(x, y, n) == 0; }

// The state less its two pointers, which differ between the strings.
bool same_state(const synth_dsp_string_resonator_state_t& x, const synth_dsp_string_resonator_state_t& y)
{
    synth_dsp_string_resonator_state_t u = x, v = y;
    u.ring = v.ring = nullptr;
    u.line = v.line = nullptr;
    return same_bits(&u, &v, sizeof u);
}

bool all_positive_zero(const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::signbit(x[i]) || x[i] != 0.0f)
            return false;
    return true;
}

} // namespace

TEST(StringResonatorRest, RestingBlocksMatchTheWholeCore)
{
    std::mt19937 gen(92);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float zero[SYNTH_BLOCK_SIZE] = {};
    synth_random_generator_set_state(0x5eed92);
    for (int phrase = 0; phrase < 40; ++phrase)
    {
        SCOPED_TRACE(phrase);
        String rest, whole;
        // Keys from 0 (the reduced rate) to 127; a stiff string in every
        // fourth phrase, where the jitter moves the loop's length.
        const float key = 127.0f * unit(gen);
        const bool stiff = phrase % 4 == 0;
        Controls c{synth_dsp_note_increment(key), stiff ? 0.85f + 0.15f * unit(gen) : unit(gen), unit(gen),
                   unit(gen), unit(gen)};
        const int resting = 1 + (int) (30.0f * unit(gen));
        for (int block = 0; block < resting + 20; ++block)
        {
            // The controls move now and then, so the smoothers run.
            if (block % 7 == 3)
                c = Controls{synth_dsp_note_increment(key + 2.0f * unit(gen)), stiff ? c.structure : unit(gen),
                             unit(gen), unit(gen), unit(gen)};
            const float strike = block == resting ? 0.2f + 0.8f * unit(gen) : 0.0f;
            float work[SYNTH_BLOCK_SIZE], a_out[SYNTH_BLOCK_SIZE], b_out[SYNTH_BLOCK_SIZE];
            synth_random_state_t before, after_rest;
            synth_random_save(&before);
            if (block < resting)
            {
                synth_dsp_string_resonator_rest(&rest.st, zero, work, c.a, c.structure, c.brightness, c.sustain,
                                                c.position);
                std::memset(a_out, 0, sizeof a_out);
            }
            else
                synth_dsp_string_resonator_core(&rest.st, zero, work, a_out, c.a, c.structure, c.brightness,
                                                c.sustain, c.position, strike);
            synth_random_save(&after_rest);
            synth_random_restore(&before);
            synth_dsp_string_resonator_core(&whole.st, zero, work, b_out, c.a, c.structure, c.brightness,
                                            c.sustain, c.position, strike);
            synth_random_state_t after_whole;
            synth_random_save(&after_whole);
            ASSERT_TRUE(same_bits(&after_rest, &after_whole, sizeof after_rest)) << "block " << block;
            ASSERT_TRUE(same_state(rest.st, whole.st)) << "block " << block;
            ASSERT_TRUE(same_bits(a_out, b_out, sizeof a_out)) << "block " << block;
            if (block < resting)
            {
                ASSERT_TRUE(all_positive_zero(b_out, SYNTH_BLOCK_SIZE)) << "block " << block;
                ASSERT_TRUE(all_positive_zero(whole.ring.data(), whole.ring.size())) << "block " << block;
                ASSERT_TRUE(all_positive_zero(whole.line.data(), whole.line.size())) << "block " << block;
            }
        }
        EXPECT_FALSE(all_positive_zero(whole.ring.data(), whole.ring.size())) << "the strike was heard";
    }
}

// The oscillator's strings that the round-robin reaches before they are
// struck (the current one of a voice's first, unstruck block) take the cheap
// block; a phrase of strikes on three strings sounds the same bit for bit as
// with every string played whole.
TEST(StringResonatorRest, TheOscillatorSoundsTheSameWithRestingStrings)
{
    using string_t = synth_dsp_osc_string_resonator;
    for (uint8_t voices : {1, 2, 3})
    {
        SCOPED_TRACE((int) voices);
        norva::test::OscHarness cheap(13), whole(13);
        for (norva::test::OscHarness* h : {&cheap, &whole})
        {
            h->record[string_t::VOICES_BYTE] = voices;
            h->pitches[SYNTH_PITCH_CONTROLLER] = 50.0f;
        }
        // The first block takes the voice count (its change resets every
        // string); from then on the reference plays every string whole.
        synth_random_generator_set_state(0x92);
        synth_random_state_t first;
        synth_random_save(&first);
        ASSERT_TRUE(cheap.render_block());
        synth_random_restore(&first);
        ASSERT_TRUE(whole.render_block());
        for (bool& r : whole.as<string_t>()->at_rest)
            r = false;
        for (int block = 1; block < 160; ++block)
        {
            // A strike every 40 blocks from block 10, at a new key.
            const bool struck = block % 40 == 10;
            synth_random_state_t before, after_cheap, after_whole;
            synth_random_save(&before);
            for (norva::test::OscHarness* h : {&cheap, &whole})
            {
                synth_random_restore(&before);
                h->retrigger = struck;
                h->level = struck ? 0.8f : 0.0f;
                if (struck)
                    h->pitches[SYNTH_PITCH_CONTROLLER] = 40.0f + (float) (block / 4);
                ASSERT_TRUE(h->render_block());
                synth_random_save(h == &cheap ? &after_cheap : &after_whole);
            }
            ASSERT_TRUE(same_bits(&after_cheap, &after_whole, sizeof after_cheap)) << "block " << block;
            ASSERT_TRUE(same_bits(cheap.out(), whole.out(), sizeof(float) * SYNTH_BLOCK_SIZE)) << "block " << block;
        }
        const auto* c = cheap.as<string_t>();
        EXPECT_TRUE(c->at_rest[0] == false) << "string 0 is struck by the third strike";
    }
}
