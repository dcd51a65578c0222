// The block-wise voice render against the per-sample render it replaced:
// the same patches, control records and random values through both give the
// same samples, bit for bit, through ramps, settled blocks, meters, monitor
// taps, releases and fades, and from each way a voice starts.
#include "support/random_state.h"
#include "support/reference_voice_render.h"
#include "support/voice_scenarios.h"

#include "base/random_table.h"
#include "engine/voice_modules.h"
#include "engine/voice_render.h"
#include "patch/default_patch.h"
#include "patch/randomizer.h"
#include "voice_key_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr int N = SYNTH_BLOCK_SIZE;

using norva::test::RandomState;

struct Side
{
    std::unique_ptr<synth_voice_t> voice = std::make_unique<synth_voice_t>();
    std::unique_ptr<synth_voice_scratch_t> pool = std::make_unique<synth_voice_scratch_t>();
    float meters[SYNTH_SIGNAL_LEVELS] = {}, levels[SYNTH_SIGNAL_LEVELS] = {}, mapping_levels[32] = {};
    alignas(32) float out_l[N], out_r[N];

    Side() { synth_voice_init(voice.get(), pool.get()); }
    ~Side() { synth_voice_destroy_modules(voice.get()); }
};

struct Scenario
{
    const char* name;
    void (*make)(metapatch_patch_t*);
    bool metered;
    uint8_t monitor;
    bool audio_input;
    bool input_in_output = false; // the input handed in the output buffers
    // How the voice starts: rendered from its mute (after a prepare), first
    // rendered after its mute ran out, or in the block its mute ends in (a
    // patch change's swap).
    enum Start
    {
        kFromMute,
        kAfterMute,
        kSwapped
    } start = kFromMute;
    uint32_t first_key_block = 10;
};

void defaultPatch(metapatch_patch_t* p) { metapatch_make_empty_patch(p); }

void allMappings(metapatch_patch_t* p) { voice_scenario_all_mappings(p); }

// Noise into the main bus, the left input into aux, both heard, and a
// modulator following the left input.
void noiseAndInput(metapatch_patch_t* p)
{
    metapatch_make_empty_patch(p);
    uint8_t* main = p->slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MIX_MAIN);
    uint8_t* aux = p->slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MIX_AUX);
    main[3] = 100; // input level, source 0: noise
    aux[3] = 90;
    aux[4] = 127; // aux level
    aux[7] = 1;   // source: left input
    // An envelope follower on the left input: the control layer reads the
    // input after the outputs are written.
    const uint8_t follower[6] = { 10, 1, 0, 95, 6, 32 };
    std::memcpy(p->slot(METAPATCH_SECTION_MOD, 1), follower, sizeof follower);
}

void randomPatch(metapatch_patch_t* p, uint64_t seed) { voice_scenario_random(p, seed); }
void randomA(metapatch_patch_t* p) { randomPatch(p, 0x1234567); }
void randomB(metapatch_patch_t* p) { randomPatch(p, 0xBADC0FFEE); }
void randomC(metapatch_patch_t* p) { randomPatch(p, 77); }

// Renders both sides block by block through a held note, moving controls,
// a release and a fade; returns the largest sample difference and counts
// the blocks that came out bit-identical.
float compare(const Scenario& s, int* identical_blocks)
{
    metapatch_patch_t patch{};
    s.make(&patch);
    Side ref, now;
    for (Side* side : { &ref, &now })
        if (s.start != Scenario::kFromMute)
            side->voice->fade_counter = s.start == Scenario::kSwapped ? 16 : 40;
    uint8_t keys[6 * 32] = {};
    synth_voice_input_t input{};
    norva::test::pointKeyLists(input, keys);
    keys[0] = 60;
    keys[32] = 100;
    input.key = 60;
    input.velocity = 100.0f / 127;

    RandomState random{};
    synth_random_generator_set_state(99);
    synth_random_table_preload({}, synth_random_table_size);
    float worst = 0.0f, peak = 0.0f;
    *identical_blocks = 0;
    alignas(32) float in_l[N], in_r[N];
    for (uint32_t block = 0; block < 260; ++block)
    {
        input.held_count = block >= s.first_key_block && block < 180 ? 1 : 0;
        input.controls[0] = block < 90 ? 0.3f : 0.8f;
        input.controls[1] = 0.6f + 0.3f * std::sin((float) block * 0.05f);
        input.expression = block < 120 ? 1.0f : 0.5f;
        input.clock_ticks = block / 20;
        for (int i = 0; i < N; ++i)
        {
            in_l[i] = 0.5f * std::sin(0.01f * (float) (block * N + i));
            in_r[i] = 0.25f * std::cos(0.013f * (float) (block * N + i));
        }
        if (block % 37 == 5)
            in_r[7] = NAN; // a broken block of input reads as silence
        const bool fading = block >= 230 && block < 240;
        const float gain = block < 150 ? 1.0f : 0.7f;

        random.save();
        for (Side* side : { &ref, &now })
        {
            random.restore();
            side->voice->signal_levels = s.metered ? side->levels : nullptr;
            side->voice->mapping_levels = s.metered ? side->mapping_levels : nullptr;
            auto render = side == &ref ? reference_voice_render : synth_voice_render;
            const float* left = s.audio_input ? in_l : nullptr;
            const float* right = s.audio_input ? in_r : nullptr;
            if (s.input_in_output)
            {
                std::memcpy(side->out_l, in_l, sizeof in_l);
                std::memcpy(side->out_r, in_r, sizeof in_r);
                left = side->out_l;
                right = side->out_r;
            }
            render(side->voice.get(), &input, left, right, side->out_l, side->out_r, gain, patch.bytes, fading, block,
                   nullptr, nullptr, s.metered ? side->meters : nullptr, s.monitor);
        }
        bool same = true;
        for (int i = 0; i < N; ++i)
        {
            worst = std::fmax(worst, std::fabs(ref.out_l[i] - now.out_l[i]));
            worst = std::fmax(worst, std::fabs(ref.out_r[i] - now.out_r[i]));
            same = same && ref.out_l[i] == now.out_l[i] && ref.out_r[i] == now.out_r[i];
            peak = std::fmax(peak, std::fabs(ref.out_l[i]) + std::fabs(ref.out_r[i]));
        }
        *identical_blocks += same ? 1 : 0;
        if (s.metered)
        {
            EXPECT_EQ(std::memcmp(ref.meters, now.meters, sizeof ref.meters), 0) << s.name << " block " << block;
            EXPECT_EQ(std::memcmp(ref.levels, now.levels, sizeof ref.levels), 0) << s.name << " block " << block;
        }
        EXPECT_EQ(std::memcmp(ref.voice->sources, now.voice->sources, sizeof ref.voice->sources), 0)
            << s.name << ": the control layer saw the same block, block " << block;
    }
    EXPECT_GT(peak, 1e-3f) << s.name << ": the scenario makes sound";
    return worst;
}
} // namespace

TEST(VoiceRenderReference, BitIdenticalToThePerSampleRender)
{
    const Scenario scenarios[] = {
        { "default", defaultPatch, false, SYNTH_MONITOR_NONE, false },
        { "default metered, audio in", defaultPatch, true, SYNTH_MONITOR_NONE, true },
        { "default, monitor osc 1", defaultPatch, true, SYNTH_MONITOR_OSC_1, false },
        { "noise and input", noiseAndInput, true, SYNTH_MONITOR_NONE, true },
        { "input in the output buffers", noiseAndInput, false, SYNTH_MONITOR_NONE, true, true },
        { "32 mappings metered", allMappings, true, SYNTH_MONITOR_NONE, true },
        { "32 mappings, monitor reverb", allMappings, false, SYNTH_MONITOR_REVERB, false },
        { "random A", randomA, true, SYNTH_MONITOR_NONE, true },
        { "random B", randomB, false, SYNTH_MONITOR_NONE, false },
        { "random C, monitor main", randomC, false, SYNTH_MONITOR_MAIN, true },
        { "random A, first rendered after its mute", randomA, true, SYNTH_MONITOR_NONE, true, false,
          Scenario::kAfterMute },
        { "random B, first rendered after its mute, struck at once", randomB, false, SYNTH_MONITOR_NONE, false,
          false, Scenario::kAfterMute, 0 },
        { "32 mappings, monitor osc 1, after its mute", allMappings, false, SYNTH_MONITOR_OSC_1, false, false,
          Scenario::kAfterMute, 0 },
        { "random C, swapped with no key", randomC, true, SYNTH_MONITOR_NONE, true, false, Scenario::kSwapped },
        { "random A, swapped, struck at once", randomA, false, SYNTH_MONITOR_NONE, false, false,
          Scenario::kSwapped, 0 },
    };
    for (const Scenario& s : scenarios)
    {
        int identical = 0;
        const float worst = compare(s, &identical);
        EXPECT_EQ(worst, 0.0f) << s.name;
        EXPECT_EQ(identical, 260) << s.name;
    }
}

TEST(VoiceRenderReference, RandomBatchStaysBelowOneAsSingleDrawsDo)
{
    // The top 128 raw values round to +1 in float; a single draw gives the
    // largest float below 1 for them, and so must the batch.
    uint32_t table[synth_random_table_size] = {};
    const uint32_t top[] = { 0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFF7Fu, 0x80000000u, 0u, 0xFFFFFFC0u };
    for (size_t i = 0; i < sizeof top / sizeof top[0]; ++i)
        table[i] = top[i];
    synth_random_table_preload(table, 0);
    float batch[6];
    synth_random_fill_bipolar(batch, 6);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(batch[i], synth_random_to_bipolar(top[i])) << i;
        EXPECT_LT(batch[i], 1.0f) << i;
    }
}

TEST(VoiceRenderReference, RandomBatchAndSkipMatchSingleDraws)
{
    // The noise of a block is drawn at once, or skipped; the values, refills
    // and the read index match one draw per sample, across a refill.
    for (uint64_t start : { uint64_t{ 0 }, uint64_t{ 700 }, uint64_t{ 767 }, uint64_t{ 768 } })
    {
        synth_random_generator_set_state(4242);
        synth_random_table_preload({}, synth_random_table_size);
        synth_random_next();
        RandomState st{};
        st.index = start;
        st.save();
        st.index = start;
        st.restore();
        float single[100];
        for (float& x : single)
            x = synth_random_bipolar();
        const uint64_t index_single = synth_random_table.read_index.load();
        const uint64_t gen_single = synth_random_generator_state();
        st.restore();
        float batch[100];
        synth_random_fill_bipolar(batch, 48);
        synth_random_fill_bipolar(batch + 48, 52);
        EXPECT_EQ(std::memcmp(single, batch, sizeof batch), 0) << "start " << start;
        EXPECT_EQ(synth_random_table.read_index.load(), index_single);
        EXPECT_EQ(synth_random_generator_state(), gen_single);
        const uint32_t next = synth_random_next();

        // Skipping lands where drawing lands.
        st.restore();
        synth_random_skip(48);
        synth_random_skip(52);
        EXPECT_EQ(synth_random_table.read_index.load(), index_single) << "start " << start;
        EXPECT_EQ(synth_random_generator_state(), gen_single);
        EXPECT_EQ(synth_random_next(), next);
    }
}
